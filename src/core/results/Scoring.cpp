/*
 * Turns the answers recorded in a run into counts, a percentage, a grade and the lines of the
 * summary. ScoreRun writes its figures into the run itself, so whatever reads the grade from the
 * run has to come after it. The percentage passes through DontKnowPercent before the thresholds
 * are tried, so a don't-know bonus can lift the grade. AnswerMark judges one answer by the same
 * comparison and changes nothing, so it also serves while the run goes on.
 */
#include "results/Scoring.h"

#include "texts/FormatNumbers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace kavro {
namespace {

// Each round copies the stretch before a mark and goes on behind it; the return adds the rest,
// which is the whole text when there is no mark.
std::string WithLineBreaks(const std::string& text) {
    static constexpr std::string_view mark = "&<hr>";
    std::string out;
    size_t from = 0;
    for (size_t at; (at = text.find(mark, from)) != std::string::npos; from = at + mark.size())
        out.append(text, from, at - from).append("\r\n");
    return out.append(text, from);
}

int32_t ClampToInt32(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Raises a percentage below `limit` by `bonus`, but not past the limit; one at or above it stays.
int32_t Allowance(int32_t percent, int64_t bonus, int32_t limit) {
    if (percent >= limit)
        return percent;
    return ClampToInt32(std::min<int64_t>(limit, percent + bonus));
}

// The first rule that is set wins. Under rule 2, 60 % with a bonus of 5, three don't-know answers
// and a limit of 70 gives 60 + 15 = 75, held to 70.
int32_t DontKnowPercent(int32_t percent, int32_t dontKnowCount, const ExamSettings& s) {
    if (!s.DontKnowAllowed || s.DontKnowRule1)
        return percent;
    if (s.DontKnowRule2)
        return Allowance(percent, int64_t{s.DontKnowBonus} * dontKnowCount, s.DontKnowLimit);
    // The third rule adds its bonus once, whether or not a don't-know answer was given.
    return Allowance(percent, s.DontKnowBonus3, s.DontKnowLimit3);
}

std::string Counted(const std::string& label, long long value, bool indented) {
    return (indented ? "   " : "") + label + " - " + std::to_string(value);
}

} // namespace

std::string DurationLine(const std::string& label, double days) {
    // Whole milliseconds first, so that 3:12 held as a fraction of a day does not show as 03:11.
    const double dayFraction = std::fabs(days) - std::floor(std::fabs(days));
    // The remainder turns a fraction that rounds up to a full day into 0. For 3:12, 192000 ms give
    // 192000 / 60000 = 3 minutes and 192 % 60 = 12 seconds.
    const auto ms = static_cast<int64_t>(std::llround(dayFraction * 86400000.0)) % 86400000;
    char clock[8];
    std::snprintf(clock, sizeof clock, "%02d:%02d", static_cast<int>(ms / 60000 % 60),
                  static_cast<int>(ms / 1000 % 60));
    return WithLineBreaks(label) + " -  " + clock;
}

ScoreSummary ScoreRun(ExamRun& run, const ExamSettings& settings, const InterfaceTexts& texts) {
    ScoreSummary summary;
    // Zeroed before the check below, so scoring a run again does not add to old counts, and an
    // ungraded exam leaves with both at 0.
    run.RightCount = 0;
    run.DontKnowCount = 0;
    if (settings.GradingKind != 0)
        return summary;

    const int n = QuestionCount(settings.LastQuestion);
    double answerTime = 0.0;
    for (int q = 0; q < n; ++q) {
        if (run.ChosenAnswers[q] == run.CorrectAnswers[q])
            ++run.RightCount;
        if (run.ChosenAnswers[q] == DontKnowAnswer)
            ++run.DontKnowCount;
        answerTime += run.AnswerTimes[q];
    }
    // An exam without questions has no share of right answers; it scores 0 % rather than divide by 0.
    run.Percent = n > 0 ? DontKnowPercent(run.RightCount * 100 / n, run.DontKnowCount, settings) : 0;

    // The thresholds are tried from the highest down. With 85, 70 and 50, a percentage of 72
    // misses the first and reaches the second, so the grade is 4.
    const std::string* gradeText;
    if (run.Percent >= settings.GradeThreshold5) {
        run.Grade = 5;
        gradeText = &settings.GradeText5;
    } else if (run.Percent >= settings.GradeThreshold4) {
        run.Grade = 4;
        gradeText = &settings.GradeText4;
    } else if (run.Percent >= settings.GradeThreshold3) {
        run.Grade = 3;
        gradeText = &settings.GradeText3;
    } else {
        run.Grade = 2;
        gradeText = &settings.GradeText2;
    }

    summary.Scored = true;
    auto& lines = summary.Lines;
    lines.push_back(Counted(texts.M_RAPORTALLQU, n, false));
    lines.push_back(Counted(texts.U_REPORTQ5, run.RightCount, true));
    // A don't-know answer is not counted as wrong.
    lines.push_back(Counted(texts.U_REPORTQ2, n - run.RightCount - run.DontKnowCount, true));
    lines.push_back(Counted(texts.M_RAPORTOCN, run.DontKnowCount, true));
    lines.push_back(FormatNumbers(texts.U_RESST, {run.Percent}));
    if (settings.TimeBudget > 0.0)
        lines.push_back(DurationLine(texts.U_ALLTIMEEXAM, settings.TimeBudget));
    lines.push_back(DurationLine(texts.U_ALLTIMEQ, answerTime));
    lines.push_back(settings.GradeCaption + " " + *gradeText);
    return summary;
}

char AnswerMark(const ExamRun& run, int q) {
    if (q < 0 || q >= MaxQuestions)
        return '0';
    if (run.ChosenAnswers[q] == run.CorrectAnswers[q])
        return '1';
    return run.ChosenAnswers[q] == DontKnowAnswer ? '2' : '0';
}

} // namespace kavro
