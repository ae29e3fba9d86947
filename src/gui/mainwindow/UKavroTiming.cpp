// The answer timers of the main window: the one-second time label and the time-out of a question.
#include "gui/mainwindow/UKavro.h"

#include "gui/dialogs/GeneralError.h"
#include "gui/dialogs/UPreview.h"
#include "texts/Cp1251.h"

#include <QLabel>
#include <QPushButton>

namespace kavro {

void TFmKV::ConnectTiming() {
    ConnectGuarded(&session.Timing(), &AnswerTiming::TimeLabelUpdate, this, &TFmKV::OnTimeLabel);
    ConnectGuarded(&session.Timing(), &AnswerTiming::QuestionTimedOut, this, &TFmKV::OnQuestionTimedOut);
}

void TFmKV::OnTimeLabel(const TickOutcome& outcome) {
    for (QLabel* label : ui.TimeLabel) {
        label->setVisible(outcome.LabelsVisible);
        if (outcome.TextChanged)
            label->setText(FromCp1251(outcome.Text));
    }
}

void TFmKV::OnQuestionTimedOut() {
    ClosePreview();
    ButNextClick();
}

} // namespace kavro
