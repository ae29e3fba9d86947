#include "session/QuestionPage.h"

#include "files/QuestionCount.h"
#include "texts/FormatNumbers.h"

#include <algorithm>

namespace kavro {

QuestionPage BuildQuestionPage(const LoadedExam& exam, const ExamRun& run, int n, int position, Random& random) {
    QuestionPage page;
    page.Number = n;
    page.Position = position;
    FindSection(exam.ExamText, page.Section, "V" + std::to_string(n));
    QuestionSection q = ReadQuestionSection(page.Section);
    page.Layout = q.Layout;
    // OrderAnswers writes its result into the run it is given, so it works on a copy and the
    // caller's run stays as it was.
    ExamRun ordered = run;
    OrderAnswers(ordered, n, q.AnswerCount, q.ShuffleAnswers, q.CorrectNumber, q.Answers, random);
    page.AnswerOrder = ordered.AnswerOrder[static_cast<size_t>(n)];
    page.CorrectPosition = ordered.CurrentCorrect;
    page.Question = "  " + q.Question;
    page.Answers = q.Answers.Texts;
    page.Visible = q.Visible;
    const auto find = [&](const std::string& name) {
        return FindExamPicture(name, exam.Kind, exam.Container, exam.ExamFile);
    };
    if (q.Layout == QuestionLayout::PictureAnswers) {
        for (int k = 0; k < MaxAnswers - 1; ++k)
            if (q.Visible[k])
                page.Pictures[k] = find(q.Answers.Pictures[k]);
    } else if (q.Layout == QuestionLayout::PictureQuestion) {
        page.Pictures[0] = find(q.QuestionPicture);
    }
    // The area is shared by AllW rows; when more are shown than that, by all of them, so that no exam
    // can push the window past the screen and the next button out of sight.
    const int rows = q.Layout == QuestionLayout::TextAnswers ? MaxAnswers : MaxAnswers - 1;
    // Four answers with five visible rows give 5; with neither, the 1 keeps the divisor from being
    // zero. Only the first `rows` flags count, since the picture layouts have one picture slot
    // fewer than MaxAnswers.
    page.RowDivisor =
        std::max({q.AnswerCount, static_cast<int>(std::count(q.Visible.begin(), q.Visible.begin() + rows, true)), 1});
    // Both numbers are 0-based and shown from 1: position 0 with LastQuestion 19 fills in 1 and
    // 20.
    page.Caption = "  " + FormatNumbers(exam.Texts.U_LMASKRESULT, {position + 1, exam.Settings.LastQuestion + 1});
    page.TimeLimitSeconds = q.TimeLimitSeconds;
    return page;
}

QuestionPictures PicturesOfQuestion(const LoadedExam& exam, int n) {
    TextLines section;
    FindSection(exam.ExamText, section, "V" + std::to_string(n));
    const QuestionSection q = ReadQuestionSection(section);
    QuestionPictures pictures;
    pictures.Layout = q.Layout;
    const auto add = [&](const std::string& name) {
        ExamPicture picture = FindExamPicture(name, exam.Kind, exam.Container, exam.ExamFile);
        // Pictures not found are left out, so an index in this list need not be the answer's row.
        if (picture.Found)
            pictures.Pictures.push_back(std::move(picture));
    };
    if (q.Layout == QuestionLayout::PictureAnswers) {
        for (int k = 0; k < MaxAnswers - 1; ++k)
            if (q.Visible[k])
                add(q.Answers.Pictures[k]);
    } else if (q.Layout == QuestionLayout::PictureQuestion) {
        add(q.QuestionPicture);
    }
    return pictures;
}

TitlePage BuildTitlePage(const LoadedExam& exam) {
    const ExamSettings& s = exam.Settings;
    TitlePage page;
    page.Top = {s.TitleTop, s.TitleTopFont};
    page.Subject = {s.SubjectTitle, s.SubjectFont};
    page.Bottom = {s.TitleBottom, s.TitleBottomFont};
    page.AuthorJob = {s.AuthorJob, s.AuthorFont};
    page.AuthorName = {s.AuthorName, s.AuthorFont};
    if (s.TitlePicture.size() > LongestNoPictureName)
        page.Picture = FindExamPicture(s.TitlePicture, exam.Kind, exam.Container, exam.ExamFile);
    page.StretchPicture = s.TitleStretch;
    return page;
}

InstructionsPage BuildInstructionsPage(const LoadedExam& exam) {
    return {{exam.Settings.Instructions, exam.Settings.InstructionsFont}};
}

QuestionPage PreviewQuestionPage(const LoadedExam& exam, int n, Random& random) {
    ExamRun run;
    ResetRun(run);
    return BuildQuestionPage(exam, run, n, 0, random);
}

} // namespace kavro
