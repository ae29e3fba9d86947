#pragma once
// The teacher's live table: one row per run, refreshed from the database as messages are stored.

#include "MonitorStore.h"

#include <QMainWindow>
#include <QTimer>

class QTableWidget;

namespace kavro::monitor {

class MonitorWindow : public QMainWindow {
    Q_OBJECT
public:
    MonitorWindow(MonitorStore& store, const QString& status, QWidget* parent = nullptr);

    /// A message was stored: the table follows soon (at most a few times a second under load).
    void MessageStored();
    void Refresh();

private:
    MonitorStore& store;
    QTableWidget* table;
    QTimer soon;
    QTimer tick;
};

} // namespace kavro::monitor
