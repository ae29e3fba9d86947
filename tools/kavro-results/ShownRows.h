#pragma once
// What the window shows of its runs for a filter and a sort, worked out away from the interface
// thread: the rows' order and the charts' and groups' figures.

#include "ResultRows.h"

#include <Qt>
#include <map>
#include <vector>

namespace kavro::results {

/// The order of the distinct texts of a column, worked out once per loaded set: sorting 100,000
/// rows by an integer is quick where comparing their texts is not.
class SortRanks {
public:
    /// The rank of each row's text in `column` (a Column of the table), by row.
    const std::vector<int>& Of(const std::vector<ResultRow>& rows, int column);
    void Clear() { ranks.clear(); }

private:
    std::map<int, std::vector<int>> ranks;
};

struct ShownFigures {
    std::vector<int> Order; ///< indices of the shown rows in the shown order
    std::map<int, int> Grades;
    QString ChartSubject;
    std::vector<QuestionFigures> Questions;
    std::vector<GroupFigures> Groups;
};

/// The rows `filter` chooses, sorted by `column` (-1: the rows' own order) with equal rows in their
/// own order.
std::vector<int> ShownOrder(const std::vector<ResultRow>& rows, const ResultFilter& filter, int column,
                            Qt::SortOrder order, SortRanks& ranks);
/// ShownOrder, and the figures of those rows.
ShownFigures Show(const std::vector<ResultRow>& rows, const ResultFilter& filter, int column, Qt::SortOrder order,
                  SortRanks& ranks);

} // namespace kavro::results
