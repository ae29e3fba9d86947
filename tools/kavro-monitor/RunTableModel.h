#pragma once
// The runs the teacher sees: the latest ones of the store, one row each, changed in place as their
// messages arrive. Older runs leave the table (they stay in the database and the export), so that what
// the table costs follows what changes, never what is stored.

#include "MonitorStore.h"

#include <QAbstractTableModel>
#include <deque>
#include <functional>
#include <unordered_map>

namespace kavro::monitor {

class RunTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    /// The table holds at most `limit` runs.
    RunTableModel(MonitorStore& store, std::size_t limit, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    /// The run's messages changed it: its row follows, or it is added as the newest.
    void RunChanged(qint64 runId);
    /// Time passed: the cells that age (the time since the last message, the state) of rows first..last.
    void Aged(int first, int last);
    /// The row of a run, or -1 when the table does not hold it.
    int RowOf(qint64 runId) const;
    const RunRecord& Run(int row) const { return rows[static_cast<std::size_t>(row)]; }

    /// The clock of the ageing cells (tests fix it).
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTimeUtc(); };

private:
    MonitorStore& store;
    std::size_t limit;
    std::deque<RunRecord> rows;
    std::unordered_map<qint64, qint64> placed; ///< run id -> rows added before it (the row plus `dropped`)
    qint64 dropped = 0;                        ///< rows taken off the top so far
    QDateTime now;
};

} // namespace kavro::monitor
