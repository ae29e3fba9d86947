/*
 * Fills an exam run by hand with correct and chosen answers, has it scored, and compares the
 * returned summary lines with the counts, percentage and grade that scoring writes back into the
 * run. Most cases share a fixture holding one run, its settings and the interface texts; the
 * table-driven ones put a new run in place for each row, so no result leaks into the next.
 * Settings and answers must be in place before the scoring call. The duration line and the
 * single-answer mark are checked on their own, without the fixture.
 */
#include "results/Scoring.h"

#include "texts/Cp1251.h"

#include <gtest/gtest.h>

#include <memory>

namespace kavro {
namespace {

// Summary lines hold Cp1251 bytes, so the expected texts go through the same encoding before they
// are compared.
std::string Cp(const char16_t* text) {
    return ToCp1251(QString::fromUtf16(text));
}

// Run times and the time budget are fractions of a day, so a second is 1/86400.
constexpr double Second = 1.0 / 86400;

// GoogleTest builds a new fixture for each test, so a test may change the settings and the run
// freely. Only loops inside one test have to reset them.
class Scoring : public ::testing::Test {
protected:
    Scoring() : run(std::make_unique<ExamRun>()) {
        texts.M_RAPORTALLQU = Cp(u"Всего вопросов в экзамене:");
        texts.U_REPORTQ5 = Cp(u"правильных ответов");
        texts.U_REPORTQ2 = Cp(u"неправильных ответов");
        texts.M_RAPORTOCN = Cp(u"Ответов \"Незнаю\"");
        texts.U_RESST = Cp(u"Вы ответили правильно на %d процентов ответов");
        texts.U_ALLTIMEEXAM = Cp(u"Общее время экзамена");
        texts.U_ALLTIMEQ = Cp(u"Общее время ответов");
        settings.GradeCaption = "Grade:";
        settings.GradeText5 = "five";
        settings.GradeText4 = "four";
        settings.GradeText3 = "three";
        settings.GradeText2 = "two";
    }

    // An exam of `questions` questions answered right, don't-know and wrong in this order; the
    // correct answer is shown at position 2.
    void Answers(int questions, int right, int dontKnow) {
        // LastQuestion is an index, not a count: 10 questions give 9, and 0 questions would give
        // -1.
        settings.LastQuestion = questions - 1;
        for (int q = 0; q < questions; ++q) {
            run->CorrectAnswers[q] = 2;
            // With 10 questions, 7 right and 1 don't-know, questions 0 to 6 get answer 2, question
            // 7 the don't-know value, and questions 8 and 9 the wrong answer 1.
            run->ChosenAnswers[q] = q < right ? 2 : q < right + dontKnow ? DontKnowAnswer : 1;
        }
    }

    std::unique_ptr<ExamRun> run;
    ExamSettings settings;
    InterfaceTexts texts;
};

TEST_F(Scoring, SummaryOfARunWithTheBuiltInTexts) {
    Answers(10, 7, 1);
    for (int q = 0; q < 10; ++q)
        run->AnswerTimes[q] = 19.2 * Second; // 3:12 in all
    // No time budget is set here, so the summary has seven lines and no exam time. The wrong
    // answers are what remains: 10 - 7 - 1 = 2. Ten answers of 19.2 s make 192 s, shown as 03:12.
    const ScoreSummary summary = ScoreRun(*run, settings, texts);
    ASSERT_TRUE(summary.Scored);
    EXPECT_EQ(summary.Lines, (std::vector<std::string>{
                                 Cp(u"Всего вопросов в экзамене: - 10"),
                                 Cp(u"   правильных ответов - 7"),
                                 Cp(u"   неправильных ответов - 2"),
                                 Cp(u"   Ответов \"Незнаю\" - 1"),
                                 Cp(u"Вы ответили правильно на 70 процентов ответов"),
                                 Cp(u"Общее время ответов -  03:12"),
                                 "Grade: four",
                             }));
    EXPECT_EQ(run->RightCount, 7);
    EXPECT_EQ(run->DontKnowCount, 1);
    EXPECT_EQ(run->Percent, 70);
    EXPECT_EQ(run->Grade, 4);
}

TEST_F(Scoring, PercentWithEachDontKnowRule) {
    // None leaves all three rule flags off.
    enum Rule { None, Rule1, Rule2, Rule3 };
    struct Case {
        const char* what;
        int questions, right, dontKnow;
        bool allowed;
        Rule rule;
        int bonus, limit, percent;
    };
    // Rule 2 adds its bonus per don't-know: 40 + 3 * 5 = 55. Its limit cuts only what the bonus
    // lifts: 50 + 4 * 5 = 70 becomes 60, but 70 earned by right answers stays 70. Rule 3 adds its
    // bonus once, even with no don't-know: 30 + 10 = 40, and 55 + 10 is cut to 60. The huge bonus
    // makes 9 * 2000000000, too much for 32 bits, and must still end at the limit. A negative
    // bonus may take the percentage below zero.
    const Case cases[] = {
        {"fraction dropped", 3, 2, 0, false, None, 0, 0, 66},
        {"fraction dropped", 7, 3, 0, false, None, 0, 0, 42},
        {"rule 1 adds nothing", 10, 4, 3, true, Rule1, 5, 60, 40},
        {"rule 2 per answer", 10, 4, 3, true, Rule2, 5, 60, 55},
        {"rule 2 cut to its limit", 10, 5, 4, true, Rule2, 5, 60, 60},
        {"rule 2 above its limit", 10, 7, 3, true, Rule2, 5, 60, 70},
        {"rule 2 negative bonus", 10, 3, 2, true, Rule2, -10, 60, 10},
        {"rule 2 below zero", 10, 1, 3, true, Rule2, -10, 60, -20},
        {"rule 2 huge bonus", 10, 1, 9, true, Rule2, 2000000000, 60, 60},
        {"rule 3 without don't-know", 10, 3, 0, true, Rule3, 10, 60, 40},
        {"rule 3 cut to its limit", 20, 11, 0, true, Rule3, 10, 60, 60},
        {"rule 3 at its limit", 10, 6, 1, true, Rule3, 10, 60, 60},
        {"rules off without don't-know", 10, 4, 3, false, Rule2, 5, 60, 40},
        {"rule 3 off without don't-know", 10, 3, 0, false, Rule3, 10, 60, 30},
    };
    for (const auto& c : cases) {
        // Starting from default settings keeps the rule flags and bonuses of the previous row out
        // of this one.
        ExamSettings s;
        s.DontKnowAllowed = c.allowed;
        s.DontKnowRule1 = c.rule == Rule1;
        s.DontKnowRule2 = c.rule == Rule2;
        s.DontKnowRule3 = c.rule == Rule3;
        // The limits of the rule not in force must not act.
        s.DontKnowBonus = c.rule == Rule2 ? c.bonus : 77;
        s.DontKnowLimit = c.rule == Rule2 ? c.limit : 1;
        s.DontKnowBonus3 = c.rule == Rule3 ? c.bonus : 77;
        s.DontKnowLimit3 = c.rule == Rule3 ? c.limit : 1;
        settings = s;
        run = std::make_unique<ExamRun>();
        Answers(c.questions, c.right, c.dontKnow);
        ScoreRun(*run, settings, texts);
        EXPECT_EQ(run->Percent, c.percent) << c.what;
        // Don't-know answers are counted even where the exam does not allow them; only their
        // effect on the percentage is switched off.
        EXPECT_EQ(run->DontKnowCount, c.dontKnow) << c.what;
    }
}

TEST_F(Scoring, GradeByThresholds) {
    struct Case {
        int po5, po4, po3, percent, grade;
        const char* line;
    };
    // A threshold is inclusive: 80 earns a five and 79 a four. The highest grade whose threshold
    // is reached wins, so with 50/70/40 a result of 55 is a five although it misses the 70 for a
    // four.
    const Case cases[] = {
        {80, 60, 40, 100, 5, "Grade: five"},  {80, 60, 40, 80, 5, "Grade: five"},
        {80, 60, 40, 79, 4, "Grade: four"},   {80, 60, 40, 60, 4, "Grade: four"},
        {80, 60, 40, 59, 3, "Grade: three"},  {80, 60, 40, 40, 3, "Grade: three"},
        {80, 60, 40, 39, 2, "Grade: two"},    {80, 60, 40, 0, 2, "Grade: two"},
        {50, 70, 40, 55, 5, "Grade: five"},   // thresholds out of order still give one grade
        {200, 60, 40, 100, 4, "Grade: four"}, // a threshold above 100 cannot be reached
        {0, 0, 0, 0, 5, "Grade: five"},
    };
    for (const auto& c : cases) {
        settings.GradeThreshold5 = static_cast<uint8_t>(c.po5);
        settings.GradeThreshold4 = static_cast<uint8_t>(c.po4);
        settings.GradeThreshold3 = static_cast<uint8_t>(c.po3);
        settings.GradeThreshold2 = 99; // never consulted
        run = std::make_unique<ExamRun>();
        // Out of 100 questions the number of right answers is the percentage itself, so each row
        // sets its percentage exactly.
        Answers(100, c.percent, 0);
        const ScoreSummary summary = ScoreRun(*run, settings, texts);
        EXPECT_EQ(run->Percent, c.percent);
        EXPECT_EQ(run->Grade, c.grade) << c.percent << "% with " << c.po5 << "/" << c.po4 << "/" << c.po3;
        // The grade line closes the summary, after the times.
        EXPECT_EQ(summary.Lines.back(), c.line);
    }
}

TEST_F(Scoring, ExamTimeLineOnlyWithATimeBudget) {
    Answers(2, 1, 0);
    // The second answer keeps a time of zero, so the total is 65 s, shown as 01:05.
    run->AnswerTimes[0] = 65 * Second;
    ScoreSummary summary = ScoreRun(*run, settings, texts);
    ASSERT_EQ(summary.Lines.size(), 7u);
    EXPECT_EQ(summary.Lines[5], Cp(u"Общее время ответов -  01:05"));

    // A budget above zero inserts its own line at index 5 and moves the answer time to index 6.
    // The line shows the budget of 90 s, not the time used.
    settings.TimeBudget = 90 * Second;
    summary = ScoreRun(*run, settings, texts);
    ASSERT_EQ(summary.Lines.size(), 8u);
    EXPECT_EQ(summary.Lines[5], Cp(u"Общее время экзамена -  01:30"));
    EXPECT_EQ(summary.Lines[6], Cp(u"Общее время ответов -  01:05"));
}

TEST(DurationLine, ShowsMinutesAndSecondsOfTheTimeOfDay) {
    struct Case {
        double seconds;
        const char* shown;
    };
    // Whole hours and days drop out: 3903 s is 1:05:03 and shows 05:03, and a day plus 61 s shows
    // 01:01. A hair under a minute shows 01:00, while 59.4 s stays 00:59. A negative time loses
    // its sign.
    const Case cases[] = {
        {0, "00:00"},          {59, "00:59"},      {192, "03:12"},  {3600 + 5 * 60 + 3, "05:03"},
        {86400 + 61, "01:01"}, {59.9999, "01:00"}, {59.4, "00:59"}, {-75, "01:15"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DurationLine("T", c.seconds * Second), std::string("T -  ") + c.shown) << c.seconds;
    // Only the lower-case &<hr> in a caption turns into a line break; the upper-case one stays as
    // text.
    EXPECT_EQ(DurationLine("All&<hr>time&<HR>", 0), "All\r\ntime&<HR> -  00:00");
}

TEST_F(Scoring, UngradedExamKeepsThePreviousResult) {
    Answers(4, 4, 0);
    // These values differ from what four right answers out of four would give, so a percentage or
    // count left over or rewritten by mistake shows up.
    run->Percent = 55;
    run->Grade = 3;
    run->RightCount = 9;
    run->DontKnowCount = 9;
    settings.GradingKind = 1;
    const ScoreSummary summary = ScoreRun(*run, settings, texts);
    EXPECT_FALSE(summary.Scored);
    EXPECT_TRUE(summary.Lines.empty());
    // The counts are reset even though nothing is graded; only the percentage and the grade
    // survive.
    EXPECT_EQ(run->RightCount, 0);
    EXPECT_EQ(run->DontKnowCount, 0);
    EXPECT_EQ(run->Percent, 55);
    EXPECT_EQ(run->Grade, 3);
}

TEST_F(Scoring, ExamWithoutQuestionsScoresZero) {
    settings.LastQuestion = -1;
    settings.DontKnowAllowed = true;
    settings.DontKnowRule1 = false; // rule 3 would add its bonus to any percentage
    // Question 0 is answered right but lies outside an exam of zero questions, so it must not
    // count. The percentage has to come out as 0 without a division by zero.
    run->ChosenAnswers[0] = run->CorrectAnswers[0] = 1;
    const ScoreSummary summary = ScoreRun(*run, settings, texts);
    EXPECT_EQ(run->RightCount, 0);
    EXPECT_EQ(run->Percent, 0);
    EXPECT_EQ(run->Grade, 2);
    EXPECT_EQ(summary.Lines[0], Cp(u"Всего вопросов в экзамене: - 0"));
}

TEST_F(Scoring, QuestionCountBeyondTheRunIsLimitedToIt) {
    // An index of 5000 points far past the run's arrays. The total is cut to MaxQuestions along
    // with the right answers, otherwise the percentage would fall below 100.
    settings.LastQuestion = 5000;
    run->ChosenAnswers.fill(1);
    run->CorrectAnswers.fill(1);
    ScoreRun(*run, settings, texts);
    EXPECT_EQ(run->RightCount, MaxQuestions);
    EXPECT_EQ(run->Percent, 100);
}

TEST(AnswerMark, RightThenDontKnowThenWrong) {
    auto run = std::make_unique<ExamRun>();
    // A chosen value of 0 means nothing was chosen and is marked as wrong.
    const struct {
        uint8_t correct, chosen;
        char mark;
    } cases[] = {{3, 3, '1'}, {3, DontKnowAnswer, '2'}, {3, 1, '0'}, {1, 0, '0'}};
    for (const auto& c : cases) {
        run->CorrectAnswers[5] = c.correct;
        run->ChosenAnswers[5] = c.chosen;
        EXPECT_EQ(AnswerMark(*run, 5), c.mark) << int(c.correct) << " " << int(c.chosen);
    }
    // The positions just outside either end of the run give the wrong mark instead of reading past
    // the arrays.
    EXPECT_EQ(AnswerMark(*run, -1), '0');
    EXPECT_EQ(AnswerMark(*run, MaxQuestions), '0');
}

} // namespace
} // namespace kavro
