#pragma once
// The state of one examination run. Per-question arrays are indexed by question number (the n of
// [V{n}]), never by position, so results read in file order whatever order the questions were asked.

#include "files/QuestionCount.h"
#include "util/KavroError.h"

#include <QString>
#include <array>
#include <cstdint>
#include <string>

namespace kavro {

class Random;

inline constexpr int MaxAnswers = 5;
inline constexpr int DontKnowAnswer = 99;

struct ExamRun {
    /// QuestionOrder[p]: question number asked at position p.
    std::array<int32_t, MaxQuestions> QuestionOrder{};
    /// AnswerOrder[q][k]: 0-based file slot of the answer shown at display position k + 1.
    std::array<std::array<int32_t, MaxAnswers>, MaxQuestions> AnswerOrder{};
    /// Display position of the correct answer as it was shown; 0 until recorded.
    std::array<uint8_t, MaxQuestions> CorrectAnswers{};
    /// Display position chosen, DontKnowAnswer for don't-know; 0 until recorded.
    std::array<uint8_t, MaxQuestions> ChosenAnswers{};
    /// In days: the time of day the question was shown, then the time spent on it once recorded.
    std::array<double, MaxQuestions> AnswerTimes{};
    /// The time ran out before any answer was chosen: the recorded answer is the wrong one the
    /// time-out put in its place, which the examinee never chose.
    std::array<bool, MaxQuestions> TimedOut{};
    int32_t Position = -1;          ///< position of the question now shown; -1 before the first
    int32_t CurrentCorrect = 0;     ///< display position of the shown question's correct answer
    int32_t CurrentChosen = 0;      ///< display position chosen for the shown question
    bool CurrentTimedOut = false;   ///< CurrentChosen was put in by a time-out (see AnswerTiming::Timeout)
    int32_t CurrentTimeLimitMs = 0; ///< time limit of the shown question; 0 = none
    int32_t TickSeconds = 0;        ///< one-second ticks since the question's timing started
    int32_t TickLimitSeconds = 0;   ///< whole seconds of CurrentTimeLimitMs
    int32_t RightCount = 0;
    int32_t DontKnowCount = 0;
    int32_t Percent = 0; ///< kept across runs: only scoring changes it
    int32_t Grade = 0;   ///< kept across runs: only scoring changes it
    bool Unfinished = true;
    std::string SavedStatusCaption;
    QString ExamFile;
};

/// Raised when an exam's question count does not fit the run state (AllZ outside 0..1023).
class EQuestionCount : public KavroError {
public:
    explicit EQuestionCount(int64_t lastQuestion);
};

/// Fills QuestionOrder[0..lastQuestion] with 0..lastQuestion, or a uniformly random permutation of
/// them, and sets Position to -1. Throws EQuestionCount (changing nothing) unless 0 <= lastQuestion <= 1023.
void BuildQuestionOrder(ExamRun& run, int lastQuestion, bool randomOrder, Random& random);

/// Question number shown at the current position, or -1 when no valid question is shown.
int CurrentQuestion(const ExamRun& run);

/// Notes the time of day (in days) at which the current question was shown.
void MarkQuestionShown(ExamRun& run, double now);

/// Records the answer of the current question: its time spent up to `now` (time of day in days),
/// the correct and the chosen display position, and whether it timed out (CurrentTimedOut). Returns
/// false and records nothing when no valid question is shown.
bool RecordAnswer(ExamRun& run, double now);

/// The window is closed during a question: the run stays unfinished and the current question keeps
/// the time spent on it so far.
void AbandonRun(ExamRun& run, double now);

/// Clears the answers, answer orders, times and time-outs for a new run; Position -1, Unfinished true. The
/// question order, Percent and Grade stay.
void ResetRun(ExamRun& run);

/// Zeroes every answer time: a registered examinee starts.
void ClearAnswerTimes(ExamRun& run);

/// Time spent between two times of day (in days); a question shown before midnight and answered
/// after it counts the time across midnight instead of a negative one.
double ElapsedDays(double shown, double now);

} // namespace kavro
