/*
 * Keeps copies of the latest runs in a deque and tells the view about each change to them. New
 * runs join at the bottom and old ones leave at the top, so a run's row follows from its place in
 * the order of arrival less the rows dropped so far. Both update paths fetch the run from the
 * store again and renew `now`, the one time by which the cells are drawn.
 */
#include "RunTableModel.h"

#include "CsvExport.h"

namespace kavro::monitor {

// A limit of 0 becomes 1. The body reads `this->limit` because the bare name is the parameter,
// which still has the uncorrected value.
RunTableModel::RunTableModel(MonitorStore& store, std::size_t limit, QObject* parent)
    : QAbstractTableModel(parent), store(store), limit(std::max<std::size_t>(1, limit)) {
    for (RunRecord& run : store.LatestRuns(this->limit)) {
        placed[run.Id] = static_cast<qint64>(rows.size());
        rows.push_back(std::move(run));
    }
    now = Now();
}

int RunTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows.size());
}

int RunTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : RunColumnCount;
}

QVariant RunTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole)
        return RunCellText(Run(index.row()), index.column(), now);
    // A long name or subject is cut in its cell: the whole of it on hovering.
    if (role == Qt::ToolTipRole && (index.column() == NameColumn || index.column() == SubjectColumn))
        return RunCellText(Run(index.row()), index.column(), now);
    if (role == Qt::TextAlignmentRole && index.column() != GroupColumn && index.column() != NameColumn &&
        index.column() != SubjectColumn && index.column() != WorkstationColumn)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    return {};
}

QVariant RunTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return RunColumnTitles().value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

// With 500 rows loaded, the next run is placed at 500; once one row has left the top, its row is
// 500 - 1 = 499. Dropping a row thus changes one counter and no other entry of the map.
int RunTableModel::RowOf(qint64 runId) const {
    const auto found = placed.find(runId);
    return found == placed.end() ? -1 : static_cast<int>(found->second - dropped);
}

void RunTableModel::RunChanged(qint64 runId) {
    const RunRecord* run = store.FindRun(runId);
    if (!run)
        return;
    now = Now();
    if (const int row = RowOf(runId); row >= 0) {
        rows[static_cast<std::size_t>(row)] = *run;
        emit dataChanged(index(row, 0), index(row, RunColumnCount - 1));
        return;
    }
    // A run the table dropped as old comes back only if it is newer than what the table holds.
    if (!rows.empty() && runId < rows.front().Id)
        return;
    // The new row goes in before the oldest goes out, so the table briefly holds one more than the
    // limit. Each change to `rows` stands between its begin and end calls, as Qt's views require.
    const int row = static_cast<int>(rows.size());
    beginInsertRows({}, row, row);
    placed[runId] = dropped + row;
    rows.push_back(*run);
    endInsertRows();
    if (rows.size() > limit) {
        beginRemoveRows({}, 0, 0);
        // The id has to be erased while the front row still exists to supply it.
        placed.erase(rows.front().Id);
        rows.pop_front();
        ++dropped;
        endRemoveRows();
    }
}

void RunTableModel::Aged(int first, int last) {
    now = Now();
    // In an empty table this makes `last` -1, and the next test returns before any row is touched.
    last = std::min(last, rowCount() - 1);
    if (first < 0 || last < first)
        return;
    // A closed connection stores nothing, yet it turns a silent run into an interrupted one.
    for (int row = first; row <= last; ++row)
        if (const RunRecord* run = store.FindRun(rows[static_cast<std::size_t>(row)].Id))
            rows[static_cast<std::size_t>(row)] = *run;
    emit dataChanged(index(first, GradeColumn), index(last, LastMessageColumn), {Qt::DisplayRole});
}

} // namespace kavro::monitor
