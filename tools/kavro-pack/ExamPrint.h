#pragma once
// An exam on paper: every question with its answers and pictures on A4 pages of a PDF, numbered as the
// examinee sees them without shuffling, and an answer key. Needs a Gui application (fonts), no display.

#include "exam/ExamDocument.h"

#include <QString>

namespace kavro {

/// Writes `exam` as an A4 PDF to `pdfFile` through Qt's PDF writer: the title, then each question
/// ("N." as the examinee's "question N of M") with its picture and its shown answers in file order,
/// numbered 1), 2)...; with `key` a page more listing the right answer of each question. Texts use the
/// families of the exam's question and answer fonts (with the system's fallbacks for Cyrillic);
/// pictures keep their own pixels. Words of the page itself are Russian when `russian`. Raises
/// KavroError when the file cannot be written.
void PrintExam(const ExamDocument& exam, const QString& pdfFile, bool key, bool russian);

} // namespace kavro
