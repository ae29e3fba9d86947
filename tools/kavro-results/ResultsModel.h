#pragma once
// The runs as a table for the window: a model over the loaded rows and a proxy that sorts and
// filters them without copying.

#include "ResultRows.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

namespace kavro::results {

enum Column {
    When,
    Group,
    Name,
    Subject,
    Questions,
    Right,
    Wrong,
    DontKnow,
    NotAnswered,
    Percent,
    Grade,
    Report,
    Source,
    Count
};

class ResultsModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultsModel(QObject* parent = nullptr);
    void SetRows(std::vector<ResultRow> rows);
    const std::vector<ResultRow>& Rows() const { return rows; }
    /// The time of day of row `row` is now known.
    void SetTime(int row, QTime time);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<ResultRow> rows;
    QStringList titles;
};

/// The shown rows of a ResultsModel in the shown order, as the window's worker worked them out: it
/// neither filters nor sorts itself, so the interface thread never does either.
class ResultsProxy final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultsProxy(QObject* parent = nullptr);
    void setSourceModel(ResultsModel* model);
    /// Shows the rows `order` (indices into the source's rows), chosen by `filter`.
    void SetShown(std::vector<int> order, const ResultFilter& filter);
    const ResultFilter& Filter() const { return filter; }
    const std::vector<int>& Order() const { return order; }
    /// The shown rows in the shown order.
    std::vector<ResultRow> ShownRows() const;
    std::vector<const ResultRow*> ShownPointers() const;
    const ResultRow& RowAt(int proxyRow) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    /// Asks for the sort (SortAsked); the rows move once it is worked out.
    void sort(int column, Qt::SortOrder order) override;

signals:
    void SortAsked(int column, Qt::SortOrder order);

private:
    ResultsModel* source = nullptr;
    std::vector<int> order;
    std::vector<int> position; ///< by source row: its shown row, or -1
    ResultFilter filter;
};

} // namespace kavro::results
