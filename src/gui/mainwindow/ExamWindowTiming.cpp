// The answer timers of the main window: the one-second time label and the time-out of a question.
#include "gui/mainwindow/ExamWindow.h"

#include "gui/dialogs/GeneralError.h"
#include "gui/dialogs/PicturePreview.h"
#include "texts/Cp1251.h"

#include <QLabel>
#include <QPushButton>

namespace kavro {

void ExamWindow::ConnectTiming() {
    ConnectGuarded(&session.Timing(), &AnswerTiming::TimeLabelUpdate, this, &ExamWindow::OnTimeLabel);
    ConnectGuarded(&session.Timing(), &AnswerTiming::QuestionTimedOut, this, &ExamWindow::OnQuestionTimedOut);
}

void ExamWindow::OnTimeLabel(const TickOutcome& outcome) {
    // The clock ticks from the title page on: on a slow start, before the question pages exist.
    OnPages([this, outcome] {
        for (QLabel* label : ui.TimeLabel) {
            label->setVisible(outcome.LabelsVisible);
            if (outcome.TextChanged)
                label->setText(FromCp1251(outcome.Text));
        }
    });
}

void ExamWindow::OnQuestionTimedOut() {
    ClosePreview();
    OnNext();
}

} // namespace kavro
