#pragma once
// File > Try exam: the examination program on the exam being edited, with a program directory of its
// own, so that a try leaves no run in the lab's journals and announces nothing to its result servers.

#include "exam/ExamDocument.h"

#include <QString>
#include <QStringList>
#include <utility>

namespace kavro::editor {

/// The exam as a try runs it: journals in the program directory (DbNet=0) and no result server
/// (InfIP1..3=0); everything else as written.
ExamDocument TrialCopy(const ExamDocument& exam);

/// Prepares `dir` for a try: `dir`/program holding copies of the examination's language file, rules
/// and examinee list from `examinationDir` (those it has), and `dir`/exam.ukv, the trial copy with its
/// pictures. Answers the exam's path; raises KavroError when a file cannot be written.
QString PrepareTrial(const ExamDocument& exam, const QString& dir, const QString& examinationDir);

/// The examination program beside the editor (else "kavro" on the PATH) and its arguments for a try.
std::pair<QString, QStringList> TrialCommand(const QString& examPath, const QString& programDir,
                                             const QString& editorDir);

} // namespace kavro::editor
