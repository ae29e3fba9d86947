/*
 * Checks how answers are counted, put in order and shuffled, and that the correct answer can be
 * followed through it. The tests start from the same Sample, whose texts and pictures carry their
 * slot number, so a moved entry shows where it came from. Seeds are fixed, so each run draws the
 * same orders.
 */
#include "exam/AnswerOrder.h"

#include "util/Random.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>

namespace kavro {
namespace {

// Five texts but four pictures: the fifth slot has no picture of its own, which the shuffle test
// relies on.
QuestionAnswers Sample() {
    return {{"S1", "S2", "S3", "S4", "S5"}, {"P1.bmp", "P2.bmp", "P3.bmp", "P4.bmp"}};
}

TEST(AnswerCount, KeepsTheLowByteAndFitsTheLayout) {
    struct Case {
        int allW, form, expected;
    };
    // The count is cut to its low byte before it is limited: 257 becomes 1, and -1 becomes 255 and
    // then 5. Picture layouts 2 and 3 stop at 4 answers, and a count of 0 gives 1.
    const Case cases[] = {
        {2, 0, 2}, {5, 1, 5}, {0, 0, 1}, {6, 0, 5}, {257, 0, 1}, {-1, 0, 5}, // text answers
        {4, 2, 4}, {5, 2, 4}, {5, 3, 4}, {0, 3, 1}, {3, 258, 3},             // picture layouts
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnswerCount(c.allW, c.form), c.expected) << c.allW << " form " << c.form;
}

TEST(CorrectSlot, OnlySlotsOneToFiveCanBeRight) {
    for (int corNo : {1, 3, 5})
        EXPECT_EQ(CorrectSlot(corNo), corNo);
    // Unlike the answer count, the number is not cut to its low byte: 257 would then pass as slot
    // 1.
    for (int corNo : {0, -1, 6, DontKnowAnswer, 256 + DontKnowAnswer, 257})
        EXPECT_EQ(CorrectSlot(corNo), 0) << corNo;
}

TEST(OrderAnswers, UnshuffledQuestionKeepsTheFileOrder) {
    auto run = std::make_unique<ExamRun>();
    Random random(3);
    QuestionAnswers answers = Sample();
    OrderAnswers(*run, 3, 4, false, 3, answers, random);
    EXPECT_EQ(run->CurrentCorrect, 3);
    // Order entries are file slots counted from 0, while CurrentCorrect counts from 1.
    EXPECT_EQ(run->AnswerOrder[3], (std::array<int32_t, MaxAnswers>{0, 1, 2, 3, 0}));
    EXPECT_EQ(answers.Texts, Sample().Texts);
    EXPECT_EQ(answers.Pictures, Sample().Pictures);
}

TEST(OrderAnswers, CorrectNumberOutsideTheSlotsMatchesNoAnswer) {
    auto run = std::make_unique<ExamRun>();
    Random random(3);
    for (bool shuffle : {false, true}) {
        for (int corNo : {0, 6, DontKnowAnswer}) {
            QuestionAnswers answers = Sample();
            OrderAnswers(*run, 0, 5, shuffle, corNo, answers, random);
            EXPECT_EQ(run->CurrentCorrect, 0) << corNo;
        }
    }
}

// Whatever the draw, each display position shows the file slot AnswerOrder names, with that slot's
// picture, and the correct display position shows the file's correct answer.
TEST(ShuffleAnswers, AnswersPicturesAndCorrectPositionMoveTogether) {
    auto run = std::make_unique<ExamRun>();
    const QuestionAnswers file = Sample();
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        Random random(seed);
        // Seed 7, for example, gives 5 answers with number 3 correct; the correct number always
        // lies within the shuffled ones.
        const int count = 2 + static_cast<int>(seed % 4); // 2..5
        const int corNo = 1 + static_cast<int>(seed % count);
        QuestionAnswers answers = file;
        int correct = corNo;
        // No slot has the number -1, so an entry the shuffle did not write can be told from slot
        // 0.
        run->AnswerOrder[7].fill(-1);
        ShuffleAnswers(*run, 7, count, answers, correct, random);

        std::array<bool, MaxAnswers> used{};
        for (int i = 0; i < count; ++i) {
            const int slot = run->AnswerOrder[7][i];
            ASSERT_TRUE(slot >= 0 && slot < count);
            EXPECT_FALSE(used[slot]) << "slot drawn twice";
            used[slot] = true;
            EXPECT_EQ(answers.Texts[i], file.Texts[slot]);
            if (i < 4) {
                // When the fifth text lands in one of the first four positions it brings no
                // picture, so an empty name is expected there.
                EXPECT_EQ(answers.Pictures[i], slot < 4 ? file.Pictures[slot] : std::string());
            }
        }
        // Correct positions count from 1 and order entries from 0, hence both subtractions.
        EXPECT_EQ(run->AnswerOrder[7][correct - 1], corNo - 1);
        // Slots after the shuffled ones and their order entries stay.
        for (int i = count; i < MaxAnswers; ++i) {
            EXPECT_EQ(answers.Texts[i], file.Texts[i]);
            EXPECT_EQ(run->AnswerOrder[7][i], -1);
        }
    }
}

TEST(ShuffleAnswers, EveryOrderIsAboutEquallyLikely) {
    auto run = std::make_unique<ExamRun>();
    Random random(99);
    std::map<std::array<int32_t, MaxAnswers>, int> seen;
    std::array<int, 3> correctAt{};
    const int draws = 12000;
    for (int i = 0; i < draws; ++i) {
        QuestionAnswers answers = Sample();
        int correct = 1;
        ShuffleAnswers(*run, 0, 3, answers, correct, random);
        ++seen[run->AnswerOrder[0]];
        ++correctAt[correct - 1];
    }
    // Three answers have 3! = 6 orders, so each is expected 2000 times in 12000 draws and must
    // stay between 1700 and 2300. The correct answer is expected 4000 times in each position,
    // between 3600 and 4400.
    ASSERT_EQ(seen.size(), 6u);
    for (const auto& [order, count] : seen) {
        EXPECT_GT(count, draws / 6 * 85 / 100);
        EXPECT_LT(count, draws / 6 * 115 / 100);
    }
    for (int count : correctAt) {
        EXPECT_GT(count, draws / 3 * 90 / 100);
        EXPECT_LT(count, draws / 3 * 110 / 100);
    }
}

TEST(ShuffleAnswers, CorrectSlotBeyondTheShuffledOnesStaysWhereItIs) {
    auto run = std::make_unique<ExamRun>();
    Random random(5);
    QuestionAnswers answers = Sample();
    int correct = 4;
    // Only the first three slots are shuffled, so the correct fourth one keeps its place, text and
    // picture.
    ShuffleAnswers(*run, 1, 3, answers, correct, random);
    EXPECT_EQ(correct, 4);
    EXPECT_EQ(answers.Texts[3], "S4");
    EXPECT_EQ(answers.Pictures[3], "P4.bmp");
}

TEST(ShuffleAnswers, CountOutsideOneToFiveIsClamped) {
    auto run = std::make_unique<ExamRun>();
    Random random(5);
    QuestionAnswers answers = Sample();
    int correct = 1;
    // A count of 0 is raised to 1, and a single answer has nowhere to move.
    ShuffleAnswers(*run, 2, 0, answers, correct, random);
    EXPECT_EQ(answers.Texts, Sample().Texts);
    EXPECT_EQ(correct, 1);

    run->AnswerOrder[2].fill(-1);
    // 200 is lowered to 5, so all five entries must have been overwritten with real slots.
    ShuffleAnswers(*run, 2, 200, answers, correct, random);
    for (int32_t slot : run->AnswerOrder[2])
        EXPECT_TRUE(slot >= 0 && slot < MaxAnswers);
}

TEST(ShuffleAnswers, QuestionOutsideTheRunIsRefused) {
    auto run = std::make_unique<ExamRun>();
    Random random(5);
    QuestionAnswers answers = Sample();
    int correct = 1;
    // MaxQuestions is one past the last question. The refusal must come before any answer is
    // moved, as the last check shows.
    EXPECT_THROW(ShuffleAnswers(*run, MaxQuestions, 3, answers, correct, random), std::out_of_range);
    EXPECT_THROW(KeepAnswerOrder(*run, -1, 3), std::out_of_range);
    EXPECT_EQ(answers.Texts, Sample().Texts);
}

} // namespace
} // namespace kavro
