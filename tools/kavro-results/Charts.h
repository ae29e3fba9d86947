#pragma once
// The charts of the results: how many runs got each grade, each question's share of right, wrong and
// don't-know answers, and the groups side by side.

#include "ResultRows.h"

class QChart;

namespace kavro::results {

/// Charts are owned by the caller (a QChartView takes them over).
QChart* GradeChart(const std::vector<const ResultRow*>& rows);
/// The same of runs counted already (GradeCounts).
QChart* GradeChart(const std::map<int, int>& counts, size_t runs);
QChart* QuestionChart(const std::vector<const ResultRow*>& rows, const QString& subject);
/// The same of figures worked out already (PerQuestion).
QChart* QuestionChart(const std::vector<QuestionFigures>& figures, const QString& subject);
/// Each group's mean percentage and its share of each grade.
QChart* GroupChart(const std::vector<GroupFigures>& groups);

} // namespace kavro::results
