// The pages of an exam shown from their records without a run: the editor's preview draws them with
// this window so that what the teacher sees is what the examinee will.
#include "gui/mainwindow/ExamWindow.h"

#include "session/QuestionPage.h"
#include "util/ProgramValues.h"

#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <vector>

namespace kavro {

bool ExamWindow::LoadExamForPreview() {
    // Nothing of a run's start: no desktop registration, no services asked for, no journals prepared.
    RegisterDesktop = nullptr;
    if (session.Load(Program()) != ExamLoad::Loaded)
        return false;
    NewRun();
    return true;
}

void ExamWindow::ShowPreviewPage(ExamStage stage, int n) {
    NewRun();
    if (stage != ExamStage::Question) {
        ShowStage(stage, false);
        return;
    }
    // What starting a run or advancing to the question shows.
    ExamRun run = Run;
    ResetRun(run);
    const QuestionPage page = BuildQuestionPage(session.Exam(), run, n, n, *Generator);
    Timing().SetQuestionTimeLimit(page.TimeLimitSeconds);
    const auto mark = [](QWidget* control, bool on) {
        control->setProperty("keyboardStart", on);
        control->style()->unpolish(control);
        control->style()->polish(control);
    };
    // The answer controls are reused from page to page: the mark of an earlier page is not this one's.
    for (QWidget* control : findChildren<QWidget*>())
        if (control->property("keyboardStart").toBool())
            mark(control, false);
    ShowQuestion(page);
    if (Settings.DontKnowAllowed)
        ShowDontKnow(true);
    // A window that is never shown on screen is never active, so Qt draws no keyboard focus in it: the
    // answer the keyboard starts on is marked as the examinee will see it.
    const std::vector<int> answers = ShownAnswers();
    if (QWidget* first = answers.empty() ? nullptr : AnswerControl(answers.front()))
        mark(first, true);
    // The time label as it reads from the question's first second on; no time-out is left to run.
    Timing().StartQuestionTiming();
    Timing().StopAnswerTimeout();
    Timing().Tick();
}

} // namespace kavro
