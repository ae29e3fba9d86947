/*
 * Counts the seconds shown on a question page and passes the question on when its limit runs out.
 * Two timers drive it through OnFired: the tick emits a new label, and the time-out settles the
 * choice and emits QuestionTimedOut. Counters, limit and current answer live in the ExamRun held
 * by reference. SetQuestionTimeLimit has to come before StartQuestionTiming, which reads the limit
 * it stored.
 */
#include "exam/AnswerTiming.h"

#include "texts/FormatNumbers.h"

#include <QScopeGuard>
#include <algorithm>
#include <limits>

namespace kavro {
namespace {

// A limit of 2 seconds or less is too short to answer in, so it is never enforced.
constexpr int MinEnforcedSeconds = 3;

// Serves the labels only: TickLimitSeconds is refreshed just while the answer time is shown, so
// the time-out is armed from CurrentTimeLimitMs instead.
bool LimitEnforced(const ExamRun& run, const ExamSettings& settings) {
    return settings.TimeLimited && run.TickLimitSeconds >= MinEnforcedSeconds;
}

} // namespace

TickOutcome TickStep(ExamRun& run, const ExamSettings& settings, const InterfaceTexts& texts) {
    const TickOutcome outcome = TimeLabels(run, settings, texts);
    // Stops at the largest value, since signed overflow is undefined.
    if (run.TickSeconds < std::numeric_limits<int32_t>::max())
        ++run.TickSeconds;
    return outcome;
}

TickOutcome TimeLabels(const ExamRun& run, const ExamSettings& settings, const InterfaceTexts& texts) {
    TickOutcome outcome;
    outcome.LabelsVisible = settings.ShowAnswerTime;
    if (settings.AnswerTimeDisplay == 1 && LimitEnforced(run, settings)) {
        outcome.TextChanged = true;
        // With a limit of 30 and 12 seconds counted this shows 18; a count of 31 shows 0.
        outcome.Text = FormatNumbers(texts.U_TANSV1, {std::max(run.TickLimitSeconds - run.TickSeconds, 0)});
    } else if (settings.AnswerTimeDisplay <= 1) {
        outcome.TextChanged = true;
        outcome.Text = FormatNumbers(texts.U_TANSV0, {run.TickSeconds});
    }
    // A display value above 1 arrives here with TextChanged still false.
    return outcome;
}

int ChoiceOnTimeout(int currentChosen, int currentCorrect, bool answerChosen) {
    if (answerChosen)
        return currentChosen;
    return currentCorrect == 1 ? 2 : 1;
}

int32_t TimeLimitMs(int64_t atSeconds) {
    if (atSeconds <= 0)
        return 0;
    // Capped before multiplying: at most 2147483 seconds, giving 2147483000 ms, which still fits
    // 32 bits.
    return static_cast<int32_t>(std::min<int64_t>(atSeconds, std::numeric_limits<int32_t>::max() / 1000) * 1000);
}

AnswerTiming::AnswerTiming(ExamRun& run, ExamSettings& settings, const InterfaceTexts& texts,
                           std::function<bool()> answerChosen, QObject* parent)
    : QObject(parent), run(run), settings(settings), texts(texts), answerChosen(std::move(answerChosen)),
      timers(2, this) {
    timers.SetInterval(TickTimer, 1000);
    connect(&timers, &TimerList::Fired, this, &AnswerTiming::OnFired);
    timers.SetEnabled(TickTimer, true);
}

void AnswerTiming::SetQuestionTimeLimit(int64_t atSeconds) {
    run.CurrentTimeLimitMs = TimeLimitMs(atSeconds);
    if (settings.TimeLimited)
        timers.SetInterval(AnswerTimeout, run.CurrentTimeLimitMs);
}

void AnswerTiming::StartQuestionTiming() {
    const int32_t seconds = run.CurrentTimeLimitMs / 1000;
    if (settings.TimeLimited) {
        // A stored limit of 0 also fails this test, so an unlimited question never starts the
        // time-out.
        timers.SetEnabled(AnswerTimeout, seconds >= MinEnforcedSeconds);
    } else {
        timers.SetEnabled(AnswerTimeout, false);
        // Without enforced limits there is nothing to count down; this lasts until the next load.
        settings.AnswerTimeDisplay = 0;
    }
    if (settings.ShowAnswerTime) {
        run.TickLimitSeconds = seconds;
        run.TickSeconds = 0;
        timers.SetEnabled(TickTimer, true);
        emit TimeLabelUpdate(TimeLabels(run, settings, texts));
    } else {
        timers.SetEnabled(TickTimer, false);
    }
}

void AnswerTiming::StopAnswerTimeout() {
    timers.SetEnabled(AnswerTimeout, false);
}

void AnswerTiming::Tick() {
    emit TimeLabelUpdate(TickStep(run, settings, texts));
}

void AnswerTiming::Timeout() {
    if (!settings.TimeLimited)
        return;
    // Calling an empty std::function would throw, so a missing callback counts as nothing chosen.
    const bool chosen = answerChosen && answerChosen();
    run.CurrentChosen = ChoiceOnTimeout(run.CurrentChosen, run.CurrentCorrect, chosen);
    // Only the step this time-out runs records the question as timed out: a step that is refused
    // because another is under way must leave no mark for an answer the examinee gives later.
    run.CurrentTimedOut = !chosen;
    // Runs after the emit has returned, so a slot must be connected directly to see the mark; a
    // queued one would read false.
    const auto clearMark = qScopeGuard([this] { run.CurrentTimedOut = false; });
    emit QuestionTimedOut();
}

void AnswerTiming::OnFired(int index) {
    if (index == TickTimer)
        Tick();
    else if (index == AnswerTimeout)
        Timeout();
}

} // namespace kavro
