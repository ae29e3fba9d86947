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

class ResultsProxy final : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit ResultsProxy(QObject* parent = nullptr);
    void SetFilter(const ResultFilter& filter);
    const ResultFilter& Filter() const { return filter; }
    /// The shown rows in the shown order.
    std::vector<ResultRow> ShownRows() const;
    const ResultRow& RowAt(int proxyRow) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    const ResultsModel& Source() const;
    ResultFilter filter;
};

} // namespace kavro::results
