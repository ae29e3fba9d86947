/*
 * Builds the window around a run table and keeps it in step with the store through two timers. A
 * reported change merely puts a run's id in a set and starts the short timer; when that fires, the
 * gathered ids go to the model in one batch, the count in the status bar is renewed and a view at
 * the bottom stays there. The other timer ticks each second and has the model age the rows in
 * view. The store is borrowed by reference and must outlive the window.
 */
#include "MonitorWindow.h"

#include "CsvExport.h"
#include "RunTableModel.h"

#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>
#include <algorithm>
#include <vector>

namespace kavro::monitor {

MonitorWindow::MonitorWindow(MonitorStore& store, const QString& status, QWidget* parent)
    : QMainWindow(parent), store(store), model(new RunTableModel(store, ShownRuns, this)), table(new QTableView(this)),
      count(new QLabel(this)) {
    setObjectName(QStringLiteral("MonitorWindow"));
    setWindowTitle(tr("Kavro monitor"));
    table->setObjectName(QStringLiteral("Runs"));
    table->setModel(model);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setAlternatingRowColors(true);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    // Every row one line high, without measuring any of them.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    SetUpColumns();
    setCentralWidget(table);
    count->setObjectName(QStringLiteral("RunCount"));
    statusBar()->addPermanentWidget(count);
    statusBar()->showMessage(status);
    ShowCount();

    soon.setSingleShot(true);
    soon.setInterval(250);
    connect(&soon, &QTimer::timeout, this, &MonitorWindow::ShowChanges);
    // The "last message" column ages even when nothing arrives.
    tick.setInterval(1000);
    connect(&tick, &QTimer::timeout, this, &MonitorWindow::Age);
    tick.start();
    resize(1100, 600);
    table->scrollToBottom();
}

void MonitorWindow::SetUpColumns() {
    // Widths from the longest text each column can hold, set once: measuring the contents of every row
    // is what a large table cannot afford.
    QHeaderView* header = table->horizontalHeader();
    // Interactive sections keep the width given to them below, and the teacher can still drag
    // them.
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setHighlightSections(false);
    const QFontMetrics metrics = table->fontMetrics();
    const QFontMetrics headerMetrics = header->fontMetrics();
    const QStringList titles = RunColumnTitles();
    // One entry per column, in the order of the columns, since the loop below indexes the list by
    // column number. Name and subject need no text because they stretch; the grade entry is filled
    // by measuring.
    QStringList widest = {QStringLiteral("255.255.255.255"),
                          QStringLiteral("000000"),
                          QStringLiteral("0000000"),
                          QString(),
                          QString(),
                          AnsweredText(1024, 1024),
                          QStringLiteral("0000"),
                          QStringLiteral("0000"),
                          QStringLiteral("0000"),
                          QStringLiteral("100%"),
                          QString(),
                          SinceText(59 * 60 + 59)};
    // The grade column has to fit the state texts too. They are compared by their width in pixels,
    // which the number of letters does not tell.
    for (const RunState state : {RunState::InProgress, RunState::Finished, RunState::Unfinished,
                                 RunState::ConnectionLost, RunState::Interrupted})
        if (metrics.horizontalAdvance(RunStateText(state)) > metrics.horizontalAdvance(widest[GradeColumn]))
            widest[GradeColumn] = RunStateText(state);
    for (int column = 0; column < RunColumnCount; ++column) {
        if (column == NameColumn || column == SubjectColumn) {
            header->setSectionResizeMode(column, QHeaderView::Stretch);
            continue;
        }
        // The wider of content and title decides, plus 12 pixels of room: a text of 90 under a
        // title of 70 gives a section of 102.
        const int text = metrics.horizontalAdvance(widest[column]);
        const int title = headerMetrics.horizontalAdvance(titles[column]);
        header->resizeSection(column, std::max(text, title) + 12);
    }
}

void MonitorWindow::ShowCount() {
    const std::size_t all = store.RunCount();
    // With 620 runs stored and 500 rows this names the latest 500 of 620; while the table holds
    // every run, the plain number is enough.
    count->setText(all > static_cast<std::size_t>(model->rowCount())
                       ? tr("the latest %1 of %2 runs (all of them in the export)").arg(model->rowCount()).arg(all)
                       : tr("%1 runs").arg(all));
}

// A message that split a run off changes two rows. Either id may be 0, which RunChanged ignores.
void MonitorWindow::MessageStored(const StoredMessage& message) {
    RunChanged(message.RunId);
    RunChanged(message.OtherRunId);
}

void MonitorWindow::RunChanged(qint64 runId) {
    if (runId == 0)
        return;
    changed.insert(runId);
    // A running timer is not restarted, or a steady stream of messages would keep pushing the
    // refresh back. The first change therefore waits about 250 ms, and later ones for the same run
    // fold into the set.
    if (!soon.isActive())
        soon.start();
}

void MonitorWindow::ShowChanges() {
    QScrollBar* bar = table->verticalScrollBar();
    // Read before the model changes, because added rows raise the maximum. When all rows fit, both
    // values are equal and the view counts as being at the bottom.
    const bool atBottom = bar->value() == bar->maximum();
    std::vector<qint64> runs(changed.begin(), changed.end());
    changed.clear();
    // The set has no order, and the model adds a run it does not know as the newest: new runs 12
    // and 11 must reach it as 11, 12.
    std::sort(runs.begin(), runs.end());
    for (qint64 run : runs)
        model->RunChanged(run);
    ShowCount();
    // A teacher who scrolled up to read stays there; one at the bottom sees the new runs.
    if (atBottom)
        table->scrollToBottom();
}

void MonitorWindow::Age() {
    // Rows are looked up by their position in the viewport; -1 at the top means that the table is
    // empty.
    const int first = table->rowAt(0);
    if (first < 0)
        return;
    // -1 here means that the rows end above the lower edge: with three rows in a tall window, last
    // becomes 2.
    const int last = table->rowAt(table->viewport()->height() - 1);
    model->Aged(first, last < 0 ? model->rowCount() - 1 : last);
}

} // namespace kavro::monitor
