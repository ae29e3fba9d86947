/*
 * These tests feed small key lists to ReadQuestionSection and compare the fields it fills with the
 * expected defaults, conversions and limits.
 */
#include "exam/QuestionSection.h"

#include "files/TextLines.h"

#include <gtest/gtest.h>

namespace kavro {
namespace {

// Puts the keys under a [V0] heading and fetches that section through FindSection, so the reader
// gets its input in the form the lookup yields.
QuestionSection Read(const std::string& keys) {
    TextLines section;
    FindSection(TextLines("[V0]\r\n" + keys), section, "V0");
    return ReadQuestionSection(section);
}

TEST(ReadQuestionSection, AnEmptySectionGivesTheDefaults) {
    const QuestionSection q = Read("");
    EXPECT_EQ(q.Layout, QuestionLayout::TextAnswers);
    EXPECT_EQ(q.Question, "");
    EXPECT_EQ(q.CorrectNumber, 1);
    EXPECT_EQ(q.AnswerCount, 2);
    EXPECT_FALSE(q.ShuffleAnswers);
    EXPECT_EQ(q.TimeLimitSeconds, 0);
    EXPECT_EQ(q.Visible, (std::array<bool, MaxAnswers>{true, true, false, false, false}));
}

TEST(ReadQuestionSection, ReadsEveryKey) {
    // The mark &<hr> in the question becomes a line break. B2 is absent and keeps its default of
    // true, while B1 and B3 override theirs. Numbered keys count from 1, so S5 lands at index 4
    // and P4 at index 3.
    const QuestionSection q = Read("Form=2\r\nVopros=Two&<hr>lines\r\nCorNo=3\r\nAllW=3\r\nAR=1\r\nAT=45\r\n"
                                   "B1=0\r\nB3=1\r\nS1=a\r\nS5=e\r\nP1=one.bmp\r\nP4=four.jpg\r\n");
    EXPECT_EQ(q.Layout, QuestionLayout::PictureAnswers);
    EXPECT_EQ(q.Question, "Two\r\nlines");
    EXPECT_EQ(q.CorrectNumber, 3);
    EXPECT_EQ(q.AnswerCount, 3);
    EXPECT_TRUE(q.ShuffleAnswers);
    EXPECT_EQ(q.TimeLimitSeconds, 45);
    EXPECT_EQ(q.Visible, (std::array<bool, MaxAnswers>{false, true, true, false, false}));
    EXPECT_EQ(q.Answers.Texts[0], "a");
    EXPECT_EQ(q.Answers.Texts[4], "e");
    EXPECT_EQ(q.Answers.Pictures[3], "four.jpg");
    EXPECT_EQ(q.QuestionPicture, "one.bmp");
}

TEST(ReadQuestionSection, LayoutsAndAnswerCountsOutsideTheirRange) {
    // Unknown or unreadable Form values fall back to TextAnswers. The count is held between 1 and
    // the number of rows: 0 becomes 1, and 261 is 256 + 5, so its low byte gives 5.
    const struct {
        const char* keys;
        QuestionLayout layout;
        int count;
    } cases[] = {
        {"Form=3\r\nAllW=5", QuestionLayout::PictureQuestion, 4}, // four rows on the picture layouts
        {"Form=1\r\nAllW=5", QuestionLayout::TextAnswers, 5},
        {"Form=4\r\nAllW=0", QuestionLayout::TextAnswers, 1},
        {"Form=-1\r\nAllW=261", QuestionLayout::TextAnswers, 5}, // only the low byte of AllW counts
        {"Form=x", QuestionLayout::TextAnswers, 2},
    };
    for (const auto& c : cases) {
        const QuestionSection q = Read(c.keys);
        EXPECT_EQ(q.Layout, c.layout) << c.keys;
        EXPECT_EQ(q.AnswerCount, c.count) << c.keys;
    }
}

} // namespace
} // namespace kavro
