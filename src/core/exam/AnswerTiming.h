#pragma once
// Answer timing of the question pages: a one-second tick that counts the seconds of the current
// question for the time label, and a per-question time-out that passes an unconfirmed question.
// The window connects the signals to its labels and to its next-button handler.

#include "exam/ExamRun.h"
#include "exam/TimerList.h"
#include "files/ExamSettings.h"
#include "texts/InterfaceTexts.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <string>

namespace kavro {

/// Indexes of the two timers in AnswerTiming's list.
enum AnswerTimer : int { TickTimer = 0, AnswerTimeout = 1 };

/// What one tick does to the time labels of the question pages.
struct TickOutcome {
    bool LabelsVisible = false;
    bool TextChanged = false; ///< false: the labels keep their text
    std::string Text;         ///< Windows-1251
};

/// The tick: label visibility and text for the seconds counted so far, then one more second.
/// The remaining-time display is used only for an enforced limit (more than 2 seconds with limits
/// on) and never shows less than 0; otherwise the elapsed time is shown.
TickOutcome TickStep(ExamRun& run, const ExamSettings& settings, const InterfaceTexts& texts);
/// The labels for the seconds counted so far, without counting one more.
TickOutcome TimeLabels(const ExamRun& run, const ExamSettings& settings, const InterfaceTexts& texts);

/// The display position recorded when a question times out: the choice made so far, or, when no
/// answer was chosen, 1 (2 when 1 is the correct one), so that the question counts as wrong.
int ChoiceOnTimeout(int currentChosen, int currentCorrect, bool answerChosen);

/// Milliseconds of a limit of `atSeconds`; 0 (no limit) for 0 or less, capped so it cannot overflow.
int32_t TimeLimitMs(int64_t atSeconds);

class AnswerTiming : public QObject {
    Q_OBJECT

public:
    /// `answerChosen` tells whether an answer (or don't-know) has been chosen for the shown question,
    /// that is whether the next button is enabled. The tick timer starts at once; the time-out
    /// waits for the first question.
    AnswerTiming(ExamRun& run, ExamSettings& settings, const InterfaceTexts& texts, std::function<bool()> answerChosen,
                 QObject* parent = nullptr);

    TimerList& Timers() { return timers; }

    /// Sets CurrentTimeLimitMs from the question's AT and, with limits on, the time-out's interval
    /// (a running time-out keeps its start point).
    void SetQuestionTimeLimit(int64_t atSeconds);

    /// Arms the timers for the question now shown, and shows its time labels as they stand at its start
    /// (emits TimeLabelUpdate): a question's first painting never shows the last one's time.
    void StartQuestionTiming();

    /// Stops the time-out: at every next-button press, at a new run and at the end of a run.
    void StopAnswerTimeout();

    /// The tick handler; emits TimeLabelUpdate.
    void Tick();

    /// The time-out handler: with limits on, settles CurrentChosen and emits QuestionTimedOut. While the
    /// signal runs, CurrentTimedOut tells whether the answer is the time-out's stand-in (nothing was
    /// chosen), so that the next-button step it runs records the question as timed out.
    void Timeout();

signals:
    void TimeLabelUpdate(const kavro::TickOutcome& outcome);
    /// The window closes an open preview and runs its next-button handler.
    void QuestionTimedOut();

private:
    void OnFired(int index);

    ExamRun& run;
    ExamSettings& settings;
    const InterfaceTexts& texts;
    std::function<bool()> answerChosen;
    TimerList timers;
};

} // namespace kavro
