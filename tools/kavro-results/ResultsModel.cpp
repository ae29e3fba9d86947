#include "ResultsModel.h"

#include <QCollator>

namespace kavro::results {

ResultsModel::ResultsModel(QObject* parent) : QAbstractTableModel(parent), titles(ColumnTitles()) {}

void ResultsModel::SetRows(std::vector<ResultRow> newRows) {
    beginResetModel();
    rows = std::move(newRows);
    endResetModel();
}

void ResultsModel::SetTime(int row, QTime time) {
    rows[static_cast<size_t>(row)].Time = time;
    emit dataChanged(index(row, When), index(row, When), {Qt::DisplayRole});
}

int ResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows.size());
}

int ResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Column::Count;
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const ResultRow& r = rows[static_cast<size_t>(index.row())];
    if (role == Qt::TextAlignmentRole && index.column() >= Questions && index.column() <= Grade)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case When:
        return r.Time ? r.Date.toString(Qt::ISODate) + QLatin1Char(' ') + r.Time->toString(QStringLiteral("HH:mm"))
                      : r.Date.toString(Qt::ISODate);
    case Group:
        return r.Group;
    case Name:
        return r.Name;
    case Subject:
        return r.Subject;
    case Questions:
        return r.Questions;
    case Right:
        return r.Right;
    case Wrong:
        return r.Wrong;
    case DontKnow:
        return r.DontKnow;
    case NotAnswered:
        return r.NotAnswered;
    case Percent:
        return r.HasPercent ? QVariant(r.Percent) : QVariant();
    case Grade:
        return GradeText(r);
    case Report:
        return r.Report;
    case Source:
        return SourceText(r);
    default:
        return {};
    }
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < titles.size())
        return titles[section];
    return {};
}

ResultsProxy::ResultsProxy(QObject* parent) : QSortFilterProxyModel(parent) {}

const ResultsModel& ResultsProxy::Source() const {
    return *static_cast<const ResultsModel*>(sourceModel());
}

void ResultsProxy::SetFilter(const ResultFilter& newFilter) {
    filter = newFilter;
    invalidateFilter();
}

const ResultRow& ResultsProxy::RowAt(int proxyRow) const {
    return Source().Rows()[static_cast<size_t>(mapToSource(index(proxyRow, 0)).row())];
}

std::vector<ResultRow> ResultsProxy::ShownRows() const {
    std::vector<ResultRow> out;
    out.reserve(static_cast<size_t>(rowCount()));
    for (int i = 0; i < rowCount(); ++i)
        out.push_back(RowAt(i));
    return out;
}

bool ResultsProxy::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    return filter.Matches(Source().Rows()[static_cast<size_t>(sourceRow)]);
}

bool ResultsProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const ResultRow& a = Source().Rows()[static_cast<size_t>(left.row())];
    const ResultRow& b = Source().Rows()[static_cast<size_t>(right.row())];
    static const QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(true);
        return c;
    }();
    switch (left.column()) {
    case When:
        return std::make_pair(a.Date, a.Time.value_or(QTime(0, 0))) <
               std::make_pair(b.Date, b.Time.value_or(QTime(0, 0)));
    case Group:
        return collator.compare(a.Group, b.Group) < 0;
    case Name:
        return collator.compare(a.Name, b.Name) < 0;
    case Subject:
        return collator.compare(a.Subject, b.Subject) < 0;
    case Questions:
        return a.Questions < b.Questions;
    case Right:
        return a.Right < b.Right;
    case Wrong:
        return a.Wrong < b.Wrong;
    case DontKnow:
        return a.DontKnow < b.DontKnow;
    case NotAnswered:
        return a.NotAnswered < b.NotAnswered;
    case Percent:
        return (a.HasPercent ? a.Percent : -1000000) < (b.HasPercent ? b.Percent : -1000000);
    case Grade:
        return GradeKey(a) < GradeKey(b);
    default:
        return QSortFilterProxyModel::lessThan(left, right);
    }
}

} // namespace kavro::results
