/*
 * Feeds the runs to the table view in two layers: one model owns the rows and formats their cells,
 * the other shows a chosen part of them through a list of row indices. That list is worked out
 * elsewhere and handed in with SetShown; a reset of the source empties it, so nothing is shown
 * until the next SetShown. A changed cell travels the other way, from source row to shown row,
 * through the inverse of the list.
 */
#include "ResultsModel.h"

namespace kavro::results {

ResultsModel::ResultsModel(QObject* parent) : QAbstractTableModel(parent), titles(ColumnTitles()) {}

// The reset signal makes the proxy drop its order, whose indices belong to the old rows. Pointers
// and references into the old rows end here too.
void ResultsModel::SetRows(std::vector<ResultRow> newRows) {
    beginResetModel();
    rows = std::move(newRows);
    endResetModel();
}

// The row is a source row, not a shown one, and is not checked. Only the When cell is announced,
// since no other cell shows the time.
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
    // Relies on the number columns standing together in Column, from Questions to Grade.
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
        // An unknown percentage leaves the cell blank; a 0 would read as a result.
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

ResultsProxy::ResultsProxy(QObject* parent) : QAbstractTableModel(parent) {}

void ResultsProxy::setSourceModel(ResultsModel* model) {
    source = model;
    // The filter is kept while the order is emptied, and position is sized for the new number of
    // rows.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { SetShown({}, filter); });
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                for (int r = from.row(); r <= to.row(); ++r) {
                    // Rows the filter hides have -1 here and are passed over.
                    const int shown = static_cast<size_t>(r) < position.size() ? position[static_cast<size_t>(r)] : -1;
                    if (shown >= 0)
                        emit dataChanged(index(shown, from.column()), index(shown, to.column()), roles);
                }
            });
}

void ResultsProxy::SetShown(std::vector<int> newOrder, const ResultFilter& newFilter) {
    beginResetModel();
    order = std::move(newOrder);
    filter = newFilter;
    // The inverse of order: with five source rows and order {4, 1}, position becomes {-1, 1, -1,
    // -1, 0}. Each index in order must lie within the source's rows.
    position.assign(source ? source->Rows().size() : 0, -1);
    for (size_t i = 0; i < order.size(); ++i)
        position[static_cast<size_t>(order[i])] = static_cast<int>(i);
    endResetModel();
}

// Needs a source and a valid shown row; the reference lasts until the source gets new rows.
const ResultRow& ResultsProxy::RowAt(int proxyRow) const {
    return source->Rows()[static_cast<size_t>(order[static_cast<size_t>(proxyRow)])];
}

std::vector<ResultRow> ResultsProxy::ShownRows() const {
    std::vector<ResultRow> out;
    out.reserve(order.size());
    for (const int i : order)
        out.push_back(source->Rows()[static_cast<size_t>(i)]);
    return out;
}

std::vector<const ResultRow*> ResultsProxy::ShownPointers() const {
    std::vector<const ResultRow*> out;
    out.reserve(order.size());
    for (const int i : order)
        out.push_back(&source->Rows()[static_cast<size_t>(i)]);
    return out;
}

int ResultsProxy::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(order.size());
}

int ResultsProxy::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Column::Count;
}

QVariant ResultsProxy::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !source)
        return {};
    return source->data(source->index(order[static_cast<size_t>(index.row())], index.column()), role);
}

QVariant ResultsProxy::headerData(int section, Qt::Orientation orientation, int role) const {
    return source ? source->headerData(section, orientation, role) : QVariant();
}

// Moves nothing itself: the new order arrives later through SetShown.
void ResultsProxy::sort(int column, Qt::SortOrder sortOrder) {
    emit SortAsked(column, sortOrder);
}

} // namespace kavro::results
