/*
 * Turns the loaded rows, a filter and a sort into the list of row indices to show and the figures
 * for the charts and groups. Show first gets the order from ShownOrder, which filters and then
 * sorts indices, never moving the rows themselves, and then works out each figure from those rows
 * alone. Text columns are sorted by integer ranks that SortRanks keeps between calls, so the
 * caller's SortRanks is changed here and must not be used by two threads at once.
 */
#include "ShownRows.h"

#include "ResultsModel.h"

#include <QCollator>
#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace kavro::results {

namespace {

const QString& TextOf(const ResultRow& row, int column) {
    switch (column) {
    case Group:
        return row.Group;
    case Name:
        return row.Name;
    case Subject:
        return row.Subject;
    case Report:
        return row.Report;
    default:
        return row.Source;
    }
}

// A number to sort the rows by in the columns that hold one.
double NumberOf(const ResultRow& row, int column) {
    switch (column) {
    case Questions:
        return row.Questions;
    case Right:
        return row.Right;
    case Wrong:
        return row.Wrong;
    case DontKnow:
        return row.DontKnow;
    case NotAnswered:
        return row.NotAnswered;
    case Percent:
        // A run without a percentage sorts below a real 0, so it comes first ascending and last
        // descending.
        return row.HasPercent ? row.Percent : -1e9;
    case Grade:
        return GradeKey(row);
    default:
        return 0;
    }
}

} // namespace

const std::vector<int>& SortRanks::Of(const std::vector<ResultRow>& rows, int column) {
    const auto found = ranks.find(column);
    // The row count is the only check that kept ranks fit these rows, so Clear must be called when
    // other rows are loaded, even if there are equally many.
    if (found != ranks.end() && found->second.size() == rows.size())
        return found->second;
    // For names "B", "a", "B" the distinct texts are B, a and index is 0, 1, 0; sorting gives
    // byText 1, 0, its inverse rankOfText is 1, 0, and the rows get ranks 1, 0, 1.
    std::unordered_map<QString, int> distinct;
    std::vector<int> index(rows.size());
    QStringList texts;
    for (size_t i = 0; i < rows.size(); ++i) {
        const QString& text = TextOf(rows[i], column);
        const auto [it, added] = distinct.emplace(text, static_cast<int>(texts.size()));
        if (added)
            texts.append(text);
        index[i] = it->second;
    }
    // A collator of this thread's own: one is not to be shared between threads.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Digits compare as numbers, so "Test 2" comes before "Test 10".
    collator.setNumericMode(true);
    std::vector<int> byText(static_cast<size_t>(texts.size()));
    for (size_t i = 0; i < byText.size(); ++i)
        byText[i] = static_cast<int>(i);
    // Texts that compare equal, such as "Ann" and "ann", still get separate ranks in order of
    // first appearance, which keeps the rows of each spelling together.
    std::stable_sort(byText.begin(), byText.end(), [&](int a, int b) {
        return column == Group ? GroupBefore(texts[a], texts[b]) : collator.compare(texts[a], texts[b]) < 0;
    });
    std::vector<int> rankOfText(byText.size());
    for (size_t r = 0; r < byText.size(); ++r)
        rankOfText[static_cast<size_t>(byText[r])] = static_cast<int>(r);
    std::vector<int>& out = ranks[column];
    out.resize(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        out[i] = rankOfText[static_cast<size_t>(index[i])];
    return out;
}

std::vector<int> ShownOrder(const std::vector<ResultRow>& rows, const ResultFilter& filter, int column,
                            Qt::SortOrder order, SortRanks& ranks) {
    std::vector<int> shown;
    if (filter.ChoosesAll()) {
        shown.resize(rows.size());
        std::iota(shown.begin(), shown.end(), 0);
    } else {
        for (size_t i = 0; i < rows.size(); ++i)
            if (filter.Matches(rows[i]))
                shown.push_back(static_cast<int>(i));
    }
    const bool descending = order == Qt::DescendingOrder;
    const auto sortBy = [&](auto key) {
        // Descending swaps the operands instead of reversing the result, so equal rows keep their
        // own order: keys 2, 1, 2 give rows 0, 2, 1.
        std::stable_sort(shown.begin(), shown.end(),
                         [&](int a, int b) { return descending ? key(b) < key(a) : key(a) < key(b); });
    };
    if (column == When) {
        // A run without a time counts as midnight and sorts among the first of its date.
        sortBy([&](int i) { return std::make_pair(rows[size_t(i)].Date, rows[size_t(i)].Time.value_or(QTime(0, 0))); });
    } else if (column == Group || column == Name || column == Subject || column == Report || column == Source) {
        const std::vector<int>& rank = ranks.Of(rows, column);
        sortBy([&](int i) { return rank[size_t(i)]; });
    } else if (column >= Questions && column <= Grade) {
        sortBy([&](int i) { return NumberOf(rows[size_t(i)], column); });
    }
    // With column -1 no branch sorts, and the indices stay ascending.
    return shown;
}

ShownFigures Show(const std::vector<ResultRow>& rows, const ResultFilter& filter, int column, Qt::SortOrder order,
                  SortRanks& ranks) {
    ShownFigures out;
    out.Order = ShownOrder(rows, filter, column, order, ranks);
    std::vector<const ResultRow*> shown;
    shown.reserve(out.Order.size());
    for (const int i : out.Order)
        shown.push_back(&rows[size_t(i)]);
    out.Grades = GradeCounts(shown);
    out.ChartSubject = ChartSubject(shown, filter.Subject);
    // Needs the subject settled just above, so the question figures and the chart's subject agree.
    out.Questions = PerQuestion(shown, out.ChartSubject);
    out.Groups = PerGroup(shown);
    return out;
}

} // namespace kavro::results
