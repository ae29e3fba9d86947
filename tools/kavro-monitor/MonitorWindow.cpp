#include "MonitorWindow.h"

#include "CsvExport.h"

#include <QHeaderView>
#include <QStatusBar>
#include <QTableWidget>
#include <exception>

namespace kavro::monitor {

MonitorWindow::MonitorWindow(MonitorStore& store, const QString& status, QWidget* parent)
    : QMainWindow(parent), store(store), table(new QTableWidget(this)) {
    setObjectName(QStringLiteral("MonitorWindow"));
    setWindowTitle(QStringLiteral("Kavro monitor"));
    table->setObjectName(QStringLiteral("Runs"));
    table->setColumnCount(static_cast<int>(RunColumnTitles().size()));
    table->setHorizontalHeaderLabels(RunColumnTitles());
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    setCentralWidget(table);
    statusBar()->showMessage(status);
    soon.setSingleShot(true);
    soon.setInterval(250);
    connect(&soon, &QTimer::timeout, this, &MonitorWindow::Refresh);
    // The "last message" column ages even when nothing arrives.
    tick.setInterval(1000);
    connect(&tick, &QTimer::timeout, this, &MonitorWindow::Refresh);
    tick.start();
    resize(1100, 600);
    Refresh();
}

void MonitorWindow::MessageStored() {
    if (!soon.isActive())
        soon.start();
}

void MonitorWindow::Refresh() {
    std::vector<RunRecord> runs;
    try {
        runs = store.Runs();
    } catch (const std::exception& e) {
        statusBar()->showMessage(QString::fromUtf8(e.what()));
        return;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    table->setRowCount(static_cast<int>(runs.size()));
    for (std::size_t row = 0; row < runs.size(); ++row) {
        const QStringList cells = RunRowTexts(runs[row], now);
        for (qsizetype column = 0; column < cells.size(); ++column) {
            QTableWidgetItem* item = table->item(static_cast<int>(row), static_cast<int>(column));
            if (!item) {
                item = new QTableWidgetItem;
                table->setItem(static_cast<int>(row), static_cast<int>(column), item);
            }
            item->setText(cells[column]);
        }
    }
}

} // namespace kavro::monitor
