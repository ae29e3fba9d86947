#pragma once
// The teacher's live table: one row per run, following the stored messages. Its cost follows what
// changes: a stored message touches its run's row, and once a second the rows in sight age.

#include "MonitorStore.h"

#include <QMainWindow>
#include <QTimer>
#include <unordered_set>

class QLabel;
class QTableView;

namespace kavro::monitor {

class RunTableModel;

class MonitorWindow : public QMainWindow {
    Q_OBJECT
public:
    /// The table shows this many of the latest runs.
    static constexpr std::size_t ShownRuns = 500;

    MonitorWindow(MonitorStore& store, const QString& status, QWidget* parent = nullptr);

    /// A message was stored: its run's row follows soon (at most a few times a second under load).
    void MessageStored(const kavro::monitor::StoredMessage& message);
    /// A run changed without a message (its connection was lost): its row follows soon.
    void RunChanged(qint64 runId);
    /// Shows the changes gathered since the last time.
    void ShowChanges();
    /// The rows in sight age by the clock.
    void Age();

    RunTableModel& Model() { return *model; }
    QTableView& Table() { return *table; }

private:
    void SetUpColumns();
    void ShowCount();

    MonitorStore& store;
    RunTableModel* model;
    QTableView* table;
    QLabel* count;
    std::unordered_set<qint64> changed;
    QTimer soon;
    QTimer tick;
};

} // namespace kavro::monitor
