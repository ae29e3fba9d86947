#pragma once
// Multiple-choice questions brought in from other tools' formats (GIFT, Aiken, Moodle XML) as exam
// text. What the exam format cannot hold is not guessed at: each such thing is a note with its line.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro {

enum class ImportFormat { Gift, Aiken, MoodleXml };

/// The format of a file by its content: Moodle XML starts with an XML declaration or <quiz>, Aiken has
/// "ANSWER:" lines and no braces, anything else is taken for GIFT.
ImportFormat GuessImportFormat(std::string_view bytes);

/// Something of the source that the exam does not carry, at the line of the source where it is.
struct ImportNote {
    int Line = 0;
    std::string Text;   ///< UTF-8, English
    std::string TextRu; ///< UTF-8, Russian
};

struct ImportedExam {
    /// The exam text (Windows-1251, CR LF): [Setup] with typed registration, then [V0].. in the
    /// source's order. Empty when no question could be carried.
    std::string Text;
    /// Pictures the text names (Moodle XML's embedded files), by the names the text gives them.
    std::vector<std::pair<std::string, std::string>> Pictures;
    std::vector<ImportNote> Notes;
    int Questions = 0; ///< carried
};

/// Multiple-choice questions with one right answer and up to five answers become questions with text
/// answers (a picture question when Moodle XML embeds one picture in the question text); every other
/// question type, more than five answers, several right or weighted answers, feedback and formatting are
/// notes (a question that cannot be carried is left out, with its note). The source may be UTF-8 (with
/// or without a byte-order mark), UTF-16 with one or Windows-1251; raises KavroError for one that is in
/// none of them or for Moodle XML that does not parse.
ImportedExam ImportQuestions(std::string_view bytes, ImportFormat format);

} // namespace kavro
