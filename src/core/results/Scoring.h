#pragma once
// Scoring of a finished run: right and don't-know answers, the percentage with the exam's
// don't-know allowance, the grade by the exam's thresholds, and the lines of the result summary.

#include "exam/ExamRun.h"
#include "files/ExamSettings.h"
#include "texts/InterfaceTexts.h"

#include <string>
#include <vector>

namespace kavro {

struct ScoreSummary {
    bool Scored = false; ///< false for an exam that is not graded: the view keeps its waiting text
    /// Windows-1251 lines of the summary view, the grade line last; a label's "&<hr>" becomes CR LF.
    std::vector<std::string> Lines;
};

/// Scores the run: sets RightCount and DontKnowCount and, for a graded exam (GradingKind 0), Percent
/// and Grade, and returns the summary lines. An exam without questions scores 0 %.
ScoreSummary ScoreRun(ExamRun& run, const ExamSettings& settings, const InterfaceTexts& texts);

/// Verdict on the recorded answer of question q, for the result servers and the result journal alike:
/// '1' right, '2' don't-know, '0' wrong (also for q outside the run).
char AnswerMark(const ExamRun& run, int q);

/// "label -  MM:SS" for a duration in days; only its time of day is shown (hours and days dropped).
std::string DurationLine(const std::string& label, double days);

} // namespace kavro
