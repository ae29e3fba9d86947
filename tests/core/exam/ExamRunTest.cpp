/*
 * These tests check how a run's question order is drawn and how answers, times and an abandoned
 * question are stored in its fixed arrays. A run asks questions by Position, and QuestionOrder
 * turns that position into the question number under which the results are kept. The first tests
 * build orders directly. The fixture then sets an order by hand and goes through the cycle of
 * placing Position, marking the question as shown and recording the answer. Times are fractions of
 * a day, so a difference of 0.5 means twelve hours.
 */
#include "exam/ExamRun.h"

#include "util/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <vector>

namespace kavro {
namespace {

// Copies the used part of the array. lastQuestion is a zero-based number, hence the + 1: a value
// of 2 gives three entries.
std::vector<int> OrderOf(const ExamRun& run, int lastQuestion) {
    return {run.QuestionOrder.begin(), run.QuestionOrder.begin() + lastQuestion + 1};
}

// Takes a copy, so sorting doesn't disturb the caller's order. Once sorted, a permutation of 0 to
// n-1 has each value equal to its index; a duplicate or a gap breaks that at some index.
bool IsPermutation(std::vector<int> order) {
    std::sort(order.begin(), order.end());
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] != static_cast<int>(i))
            return false;
    return true;
}

TEST(BuildQuestionOrder, FixedOrderAsksQuestionsInFileOrder) {
    auto run = std::make_unique<ExamRun>();
    Random random(7);
    for (int lastQuestion : {0, 2, 1023}) {
        // Starts from a position other than -1, so the last check proves that the call itself put
        // it back before the first question.
        run->Position = 5;
        BuildQuestionOrder(*run, lastQuestion, false, random);
        std::vector<int> expected(lastQuestion + 1);
        std::iota(expected.begin(), expected.end(), 0);
        EXPECT_EQ(OrderOf(*run, lastQuestion), expected) << lastQuestion;
        EXPECT_EQ(run->Position, -1);
    }
}

TEST(BuildQuestionOrder, RandomOrderIsAlwaysAPermutationAndLeavesTheRestAlone) {
    auto run = std::make_unique<ExamRun>();
    Random random(11);
    for (int lastQuestion : {0, 1, 4, 1023}) {
        for (int repeat = 0; repeat < 20; ++repeat) {
            // -7 is no question number, so entries past lastQuestion that still hold it were not
            // written.
            run->QuestionOrder.fill(-7);
            BuildQuestionOrder(*run, lastQuestion, true, random);
            EXPECT_TRUE(IsPermutation(OrderOf(*run, lastQuestion))) << lastQuestion;
            EXPECT_TRUE(std::all_of(run->QuestionOrder.begin() + lastQuestion + 1, run->QuestionOrder.end(),
                                    [](int v) { return v == -7; }));
        }
    }
}

TEST(BuildQuestionOrder, RandomOrderDrawsEveryPermutationAboutEquallyOften) {
    auto run = std::make_unique<ExamRun>();
    Random random(2024);
    std::map<std::vector<int>, int> seen;
    const int draws = 12000;
    // Three questions have six orders, so each is expected 12000 / 6 = 2000 times. The limits
    // below allow 15 percent either way, 1700 to 2300.
    for (int i = 0; i < draws; ++i) {
        BuildQuestionOrder(*run, 2, true, random);
        ++seen[OrderOf(*run, 2)];
    }
    // The loop below visits only orders that did turn up, so a missing one has to be caught here.
    ASSERT_EQ(seen.size(), 6u);
    for (const auto& [order, count] : seen) {
        EXPECT_GT(count, draws / 6 * 85 / 100);
        EXPECT_LT(count, draws / 6 * 115 / 100);
    }
}

TEST(BuildQuestionOrder, RefusesQuestionCountsTheRunCannotHold) {
    auto run = std::make_unique<ExamRun>();
    Random random(1);
    // Gives the run a known order and position, so that a refused call which had already changed
    // something would show.
    BuildQuestionOrder(*run, 3, false, random);
    run->Position = 2;
    // The valid range is 0 to 1023. The largest int matters because adding 1 to it to get a count
    // would overflow.
    for (int lastQuestion : {-1, -5, 1024, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
        EXPECT_THROW(BuildQuestionOrder(*run, lastQuestion, true, random), EQuestionCount) << lastQuestion;
        EXPECT_EQ(OrderOf(*run, 3), (std::vector<int>{0, 1, 2, 3}));
        EXPECT_EQ(run->Position, 2);
    }
    try {
        BuildQuestionOrder(*run, 1024, false, random);
    } catch (const EQuestionCount& e) {
        EXPECT_STREQ(e.what(),
                     "The exam has 1025 questions; an exam must have 1 to 1024 questions (AllZ from 0 to 1023).");
    }
}

TEST(QuestionCount, StaysWithinTheArrays) {
    // Pairs of last question number and count: negative numbers give 0, 1023 gives 1024, and
    // larger ones stay at 1024.
    const std::pair<int64_t, int> cases[] = {
        {-1, 0}, {-100, 0}, {0, 1}, {1, 2}, {1023, 1024}, {1024, 1024}, {std::numeric_limits<int32_t>::max(), 1024}};
    for (const auto& [lastQuestion, count] : cases)
        EXPECT_EQ(QuestionCount(lastQuestion), count) << lastQuestion;
}

// Fixture whose order differs from the file order, so results stored by position instead of by
// question number land in the wrong place and are noticed.
class RunRecording : public ::testing::Test {
protected:
    void SetUp() override {
        run = std::make_unique<ExamRun>();
        // Questions 2, 0, 1, 3 asked in this order.
        run->QuestionOrder[0] = 2;
        run->QuestionOrder[1] = 0;
        run->QuestionOrder[2] = 1;
        run->QuestionOrder[3] = 3;
        ResetRun(*run);
    }

    // Plays one question from display to answer. Position comes first because both calls work on
    // the question it points to. A failed ASSERT leaves only this helper, not the calling test.
    void Answer(int position, int correct, int chosen, double shown, double now) {
        run->Position = position;
        MarkQuestionShown(*run, shown);
        run->CurrentCorrect = correct;
        run->CurrentChosen = chosen;
        ASSERT_TRUE(RecordAnswer(*run, now));
    }

    std::unique_ptr<ExamRun> run;
};

TEST_F(RunRecording, StoresAnswersByQuestionNumberAsSingleBytes) {
    Answer(0, 3, 3, 0.25, 0.2501);
    Answer(1, 1, DontKnowAnswer, 0.2501, 0.2503);
    // 258 is 0x102 and is stored as 2; 0x104 is stored as 4. Position 2 holds question 1, so both
    // appear at index 1.
    Answer(2, 258, 0x104, 0.2503, 0.2504); // only the low byte is kept

    EXPECT_EQ(run->CorrectAnswers[2], 3);
    EXPECT_EQ(run->ChosenAnswers[2], 3);
    EXPECT_EQ(run->ChosenAnswers[0], DontKnowAnswer);
    EXPECT_EQ(run->CorrectAnswers[1], 2);
    EXPECT_EQ(run->ChosenAnswers[1], 4);
    EXPECT_NEAR(run->AnswerTimes[2], 0.0001, 1e-12);
    EXPECT_NEAR(run->AnswerTimes[0], 0.0002, 1e-12);
    // Question 3 was not reached.
    EXPECT_EQ(run->ChosenAnswers[3], 0);
    EXPECT_EQ(run->AnswerTimes[3], 0.0);
}

TEST_F(RunRecording, AnswerAcrossMidnightCountsTheTimeSpent) {
    // Shown 30 seconds before midnight and answered 10 seconds after it. The plain difference is
    // almost minus one day; a whole day added gives the 40 seconds expected.
    Answer(0, 1, 1, 1.0 - 30.0 / 86400, 10.0 / 86400);
    EXPECT_NEAR(run->AnswerTimes[2] * 86400, 40.0, 1e-6);
}

TEST_F(RunRecording, NothingIsWrittenWithoutAValidQuestion) {
    // A full copy taken beforehand, so whole arrays can be compared at the end and a stray write
    // at any index shows up.
    auto before = std::make_unique<ExamRun>(*run);
    for (int position : {-1, MaxQuestions, -1000}) {
        run->Position = position;
        EXPECT_FALSE(RecordAnswer(*run, 0.5));
        MarkQuestionShown(*run, 0.5);
        AbandonRun(*run, 0.5);
    }
    run->Position = 0;
    run->QuestionOrder[0] = MaxQuestions; // a damaged order must not lead outside the arrays
    EXPECT_FALSE(RecordAnswer(*run, 0.5));
    run->QuestionOrder[0] = 2;
    EXPECT_EQ(run->ChosenAnswers, before->ChosenAnswers);
    EXPECT_EQ(run->AnswerTimes, before->AnswerTimes);
}

TEST_F(RunRecording, AbandonedRunKeepsTimeSoFarAndStaysUnfinished) {
    Answer(0, 2, 2, 0.1, 0.2);
    // Cleared first, so that the check below proves AbandonRun sets it.
    run->Unfinished = false;
    run->Position = 1;
    MarkQuestionShown(*run, 0.3);
    AbandonRun(*run, 0.35);
    EXPECT_TRUE(run->Unfinished);
    // Position 1 holds question 0, which was on screen from 0.3 to 0.35. Its time is kept although
    // no answer was given.
    EXPECT_NEAR(run->AnswerTimes[0], 0.05, 1e-12);
    EXPECT_EQ(run->ChosenAnswers[0], 0);
}

TEST_F(RunRecording, ResetClearsTheAnswersButKeepsOrderAndLastResult) {
    run->CurrentTimedOut = true;
    Answer(0, 2, 1, 0.1, 0.2);
    // Makes sure the flag really reached the array; otherwise the check after the reset would pass
    // without testing anything.
    ASSERT_TRUE(run->TimedOut[2]);
    run->AnswerOrder[2] = {1, 0, 2, 0, 0};
    run->Percent = 70;
    run->Grade = 4;
    run->Unfinished = false;
    ResetRun(*run);
    EXPECT_EQ(run->Position, -1);
    EXPECT_TRUE(run->Unfinished);
    EXPECT_EQ(run->CorrectAnswers[2], 0);
    EXPECT_EQ(run->ChosenAnswers[2], 0);
    EXPECT_EQ(run->AnswerTimes[2], 0.0);
    EXPECT_FALSE(run->TimedOut[2]);
    EXPECT_FALSE(run->CurrentTimedOut);
    EXPECT_EQ(run->AnswerOrder[2], (std::array<int32_t, MaxAnswers>{}));
    EXPECT_EQ(run->QuestionOrder[0], 2);
    EXPECT_EQ(run->Percent, 70);
    EXPECT_EQ(run->Grade, 4);
}

} // namespace
} // namespace kavro
