#pragma once
// The two charts of the results: how many runs got each grade, and each question's share of right,
// wrong and don't-know answers.

#include "ResultRows.h"

class QChart;

namespace kavro::results {

/// Charts are owned by the caller (a QChartView takes them over).
QChart* GradeChart(const std::vector<const ResultRow*>& rows);
QChart* QuestionChart(const std::vector<const ResultRow*>& rows, const QString& subject);

} // namespace kavro::results
