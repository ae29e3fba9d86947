/*
 * Keeps the state of one run, from the order of its questions to the recorded answers.
 * BuildQuestionOrder puts Position before the first question; nothing here advances it, and
 * marking, recording and abandoning find their question through it. A question must be marked as
 * shown before it is recorded or abandoned, since its AnswerTimes slot holds first the start time
 * and then the time spent.
 */
#include "exam/ExamRun.h"

#include "util/Random.h"

#include <algorithm>
#include <numeric>

namespace kavro {

EQuestionCount::EQuestionCount(int64_t lastQuestion)
    : KavroError("The exam has " + std::to_string(lastQuestion + 1) +
                 " questions; an exam must have 1 to 1024 questions (AllZ from 0 to 1023).") {}

void BuildQuestionOrder(ExamRun& run, int lastQuestion, bool randomOrder, Random& random) {
    if (lastQuestion < 0 || lastQuestion >= MaxQuestions)
        throw EQuestionCount(lastQuestion);
    run.Position = -1;
    const int n = lastQuestion + 1;
    auto first = run.QuestionOrder.begin();
    // Places past lastQuestion keep their old contents.
    std::iota(first, first + n, 0);
    if (!randomOrder)
        return;
    // Fisher-Yates gives every permutation the same probability, as redrawing each place until it
    // misses the places before would, but with n - 1 draws and no rejected ones.
    for (int k = n - 1; k > 0; --k)
        std::swap(run.QuestionOrder[k], run.QuestionOrder[random.Below(k + 1)]);
}

int CurrentQuestion(const ExamRun& run) {
    if (run.Position < 0 || run.Position >= MaxQuestions)
        return -1;
    const int q = run.QuestionOrder[run.Position];
    return q >= 0 && q < MaxQuestions ? q : -1;
}

void MarkQuestionShown(ExamRun& run, double now) {
    const int q = CurrentQuestion(run);
    if (q >= 0)
        run.AnswerTimes[q] = now;
}

bool RecordAnswer(ExamRun& run, double now) {
    const int q = CurrentQuestion(run);
    if (q < 0)
        return false;
    // This overwrites the start time, so a second call without a new MarkQuestionShown would take
    // the time spent for a start time.
    run.AnswerTimes[q] = ElapsedDays(run.AnswerTimes[q], now);
    // The stored answers are single bytes in the journals and reports.
    run.CorrectAnswers[q] = static_cast<uint8_t>(run.CurrentCorrect & 0xFF);
    run.ChosenAnswers[q] = static_cast<uint8_t>(run.CurrentChosen & 0xFF);
    run.TimedOut[q] = run.CurrentTimedOut;
    return true;
}

void AbandonRun(ExamRun& run, double now) {
    run.Unfinished = true;
    const int q = CurrentQuestion(run);
    if (q >= 0)
        run.AnswerTimes[q] = ElapsedDays(run.AnswerTimes[q], now);
}

void ResetRun(ExamRun& run) {
    // Every slot is cleared, not just those of the current exam, so nothing of a longer earlier
    // one remains.
    run.CorrectAnswers.fill(0);
    run.ChosenAnswers.fill(0);
    for (auto& row : run.AnswerOrder)
        row.fill(0);
    run.AnswerTimes.fill(0.0);
    run.TimedOut.fill(false);
    run.CurrentTimedOut = false;
    run.Position = -1;
    run.Unfinished = true;
}

void ClearAnswerTimes(ExamRun& run) {
    run.AnswerTimes.fill(0.0);
}

double ElapsedDays(double shown, double now) {
    const double elapsed = now - shown;
    // Shown at 0.99 and answered at 0.01 gives -0.98, which becomes 0.02 of a day.
    return elapsed < 0.0 ? elapsed + 1.0 : elapsed;
}

} // namespace kavro
