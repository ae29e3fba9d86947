#pragma once
// The plain records of the pages: everything a page shows, read, ordered and looked up before anything is
// shown. Built for a run, or for a loaded exam alone (an editor's preview) without starting one.

#include "exam/AnswerOrder.h"
#include "exam/ExamPictures.h"
#include "exam/ExamRun.h"
#include "exam/QuestionSection.h"
#include "files/ExamFiles.h"
#include "files/ExamSettings.h"
#include "files/FontSpec.h"
#include "files/StreamContainer.h"
#include "files/TextLines.h"
#include "texts/InterfaceTexts.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kavro {

class Random;

/// The loaded exam a page is built from.
struct LoadedExam {
    const ExamSettings& Settings;
    const TextLines& ExamText;
    const InterfaceTexts& Texts;
    ExamKind Kind = ExamKind::None;
    const StreamContainer* Container = nullptr;
    QString ExamFile;
};

struct QuestionPage {
    int Number = 0;   ///< the n of [V{n}]
    int Position = 0; ///< 0-based position in the run
    QuestionLayout Layout = QuestionLayout::TextAnswers;
    std::string Question; ///< Windows-1251, as shown (indented)
    /// Answer texts in shown order ("&<hr>" not yet decoded), and which rows are shown.
    std::array<std::string, MaxAnswers> Answers;
    std::array<bool, MaxAnswers> Visible{};
    /// The answers' pictures on the picture-answer layout (shown rows only), or [0] the question's own
    /// picture on the picture-question layout. Not Found: nothing to show.
    std::array<ExamPicture, MaxAnswers - 1> Pictures;
    /// The answer area is divided into this many rows (AllW, or the shown rows when more are shown).
    int RowDivisor = 1;
    std::string Caption; ///< "  Question p of m", Windows-1251
    int64_t TimeLimitSeconds = 0;
    /// The answer order chosen: AnswerOrder[k] is the file slot shown at position k + 1.
    std::array<int32_t, MaxAnswers> AnswerOrder{};
    int32_t CorrectPosition = 0; ///< shown position of the right answer
    TextLines Section;           ///< the question's section as read
};

/// The pictures a question's page shows, in the exam's order of its answers (the page's own order is
/// drawn when it is built): what a display can decode before the page is shown.
struct QuestionPictures {
    QuestionLayout Layout = QuestionLayout::TextAnswers;
    std::vector<ExamPicture> Pictures; ///< found ones only
};

/// A text as the page shows it (Windows-1251) with its font.
struct PageText {
    std::string Text;
    FontSpec Font;
};

/// The title page.
struct TitlePage {
    PageText Top, Subject, Bottom, AuthorJob, AuthorName;
    ExamPicture Picture; ///< not Found: the page shows no picture
    bool StretchPicture = false;
};

/// The instructions page.
struct InstructionsPage {
    PageText Instructions;
};

TitlePage BuildTitlePage(const LoadedExam& exam);
InstructionsPage BuildInstructionsPage(const LoadedExam& exam);

/// The page of question `n` shown at `position` of a run of `exam`; the answer order is drawn from
/// `random` as a run draws it (the run itself is not changed). Throws what reading the section throws.
QuestionPage BuildQuestionPage(const LoadedExam& exam, const ExamRun& run, int n, int position, Random& random);

/// The pictures of question `n`'s page. Throws what reading the section throws.
QuestionPictures PicturesOfQuestion(const LoadedExam& exam, int n);

/// The page of question `n` of a loaded exam, as its first position would show it, without a run.
QuestionPage PreviewQuestionPage(const LoadedExam& exam, int n, Random& random);

} // namespace kavro
