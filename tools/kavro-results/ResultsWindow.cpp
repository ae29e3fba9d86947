/*
 * Builds the results window and keeps its table, charts and figures in step with the loaded runs
 * and the filter controls. Open loads everything and hands the rows to the model; each change of a
 * control or of the sort column then goes through StartShowing, which runs Show on a worker
 * thread, and Shown puts the result into the proxy and redraws the rest. The worker reads the
 * model's rows without a copy, so they may change only while no worker runs: Settle waits for it,
 * and the timer that fills in report times is stopped before a worker starts. Exports settle first
 * too, and so write what the controls ask for.
 */
#include "ResultsWindow.h"

#include "Charts.h"
#include "ClassSheet.h"
#include "Exports.h"
#include "ItemAnalysis.h"

#include "texts/Cp1251.h"
#include "util/ToolTranslations.h"

#include <QAction>
#include <QCalendarWidget>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace kavro::results {

namespace {

// The date edits show "any" at their minimum: no bound.
const QDate NoDate(2000, 1, 1);

QTableWidgetItem* Cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// The value is stored as a number, not as text, so that a sorted column puts 9 before 10.
QTableWidgetItem* Cell(double value) {
    auto* item = new QTableWidgetItem;
    item->setData(Qt::DisplayRole, value);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// A date edit's calendar opens on its date, which is the year 2000 for "any": it is turned to this
// month instead.
class CalendarNearToday final : public QObject {
public:
    // Owned by the edit, so the filter lives exactly as long as the widget it points to.
    CalendarNearToday(QDateEdit* edit) : QObject(edit), edit(edit) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only the page shown is turned; the edit's date stays at "any" until a day is picked. An
        // edit that holds a date opens on that date.
        if (event->type() == QEvent::Show && edit->date() == NoDate) {
            const QDate today = QDate::currentDate();
            edit->calendarWidget()->setCurrentPage(today.year(), today.month());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QDateEdit* edit;
};

QDateEdit* DateEdit(QWidget* parent) {
    auto* edit = new QDateEdit(parent);
    // Must come before calendarWidget() below, which returns null for an edit without a calendar
    // popup.
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setMinimumDate(NoDate);
    // Qt shows this text in place of the minimum date, which is why NoDate is both the minimum and
    // the mark for "no bound". The first of January 2000 itself can therefore not be a bound.
    edit->setSpecialValueText(ResultsWindow::tr("any"));
    edit->setDate(NoDate);
    edit->calendarWidget()->installEventFilter(new CalendarNearToday(edit));
    return edit;
}

// A button beside a date edit that sets it back to "any"; shown while it holds a date.
QToolButton* ClearButton(QDateEdit* edit, QWidget* parent) {
    auto* button = new QToolButton(parent);
    // Derived from the edit's name, so the edit must be named before its button is made.
    button->setObjectName(edit->objectName() + QStringLiteral("-clear"));
    button->setIcon(parent->style()->standardIcon(QStyle::SP_LineEditClearButton));
    button->setToolTip(ResultsWindow::tr("Any date"));
    button->setAutoRaise(true);
    // Hidden at first because the edit starts at "any"; dateChanged shows it from then on.
    button->setVisible(false);
    QObject::connect(button, &QToolButton::clicked, edit, [edit] { edit->setDate(NoDate); });
    QObject::connect(edit, &QDateEdit::dateChanged, button,
                     [button](const QDate& date) { button->setVisible(date != NoDate); });
    return button;
}

} // namespace

bool InstallTranslations() {
    return InstallToolTranslations(QStringLiteral("kavro-results"));
}

// Builds the widgets first and connects the filter controls near the end, so that filling them
// here starts no worker. The subject and group lists stay empty until Open.
ResultsWindow::ResultsWindow(QWidget* parent)
    : QMainWindow(parent), model(new ResultsModel(this)), proxy(new ResultsProxy(this)) {
    setWindowTitle(tr("Kavro results"));
    proxy->setSourceModel(model);
    // The watcher lives in the interface thread, so Shown is called there and may touch widgets.
    showing = new QFutureWatcher<ShownFigures>(this);
    connect(showing, &QFutureWatcherBase::finished, this, &ResultsWindow::Shown);

    QToolBar* tools = addToolBar(tr("Results"));
    tools->setMovable(false);
    tools->addAction(tr("Open journal directory…"), this, &ResultsWindow::ChooseDirectory);
    tools->addAction(tr("Open monitor database…"), this, &ResultsWindow::ChooseDatabase);
    tools->addAction(tr("Export…"), this, &ResultsWindow::ChooseExport);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    auto* filters = new QHBoxLayout;
    subject = new QComboBox(central);
    group = new QComboBox(central);
    state = new QComboBox(central);
    // The order must be that of ResultFilter::State, as ApplyFilter casts the index: 2, "not
    // finished", becomes State::NotFinished. The attempts below follow ResultFilter::Attempts in
    // the same way.
    state->addItems({tr("all runs"), tr("finished"), tr("not finished")});
    attempts = new QComboBox(central);
    attempts->addItems({tr("every attempt"), tr("best attempt"), tr("last attempt")});
    attempts->setObjectName(QStringLiteral("attempts"));
    from = DateEdit(central);
    to = DateEdit(central);
    name = new QLineEdit(central);
    name->setPlaceholderText(tr("name contains…"));
    name->setClearButtonEnabled(true);
    subject->setObjectName(QStringLiteral("subject"));
    group->setObjectName(QStringLiteral("group"));
    state->setObjectName(QStringLiteral("state"));
    from->setObjectName(QStringLiteral("from"));
    to->setObjectName(QStringLiteral("to"));
    name->setObjectName(QStringLiteral("name"));
    subject->setMinimumContentsLength(18);
    // Keeps a long title from widening the whole row of filters; the width follows the minimum
    // length set above.
    subject->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    group->setMinimumContentsLength(8);
    group->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    name->setMinimumWidth(name->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 12);
    // Two rows: at 1024 pixels one row leaves the name no room.
    auto* more = new QHBoxLayout;
    const auto labelled = [&](QHBoxLayout* row, const QString& text, QWidget* w, int stretch) {
        row->addWidget(new QLabel(text, central));
        row->addWidget(w, stretch);
    };
    labelled(filters, tr("Subject"), subject, 3);
    labelled(filters, tr("Group"), group, 1);
    labelled(filters, tr("Name"), name, 2);
    labelled(more, tr("From"), from, 0);
    more->addWidget(ClearButton(from, central));
    labelled(more, tr("To"), to, 0);
    more->addWidget(ClearButton(to, central));
    more->addWidget(state);
    more->addWidget(attempts);
    more->addStretch(1);
    layout->addLayout(filters);
    layout->addLayout(more);

    tabs = new QTabWidget(central);
    table = new QTableView(tabs);
    table->setModel(proxy);
    // The journal's own order is the order of writing: no sorting until a column is chosen.
    table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Enabling sorting sorts by the indicator's column at once, so the indicator has to be cleared
    // before this.
    table->setSortingEnabled(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 8);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The index comes from the proxy, so its row is a shown row, as ShowReport expects.
    connect(table, &QTableView::activated, this, [this](const QModelIndex& index) { ShowReport(index.row()); });
    tabs->addTab(table, tr("Runs"));

    auto* charts = new QSplitter(Qt::Horizontal, tabs);
    gradeView = new QChartView(charts);
    questionView = new QChartView(charts);
    gradeView->setRenderHint(QPainter::Antialiasing);
    questionView->setRenderHint(QPainter::Antialiasing);
    charts->addWidget(gradeView);
    charts->addWidget(questionView);
    charts->setStretchFactor(0, 1);
    charts->setStretchFactor(1, 1);
    tabs->addTab(charts, tr("Charts"));

    auto* groupTab = new QSplitter(Qt::Vertical, tabs);
    groups = new QTableWidget(groupTab);
    groups->verticalHeader()->hide();
    // In school order until a column is chosen: text order puts 10А before 5А.
    groups->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    groups->setSortingEnabled(true);
    groupView = new QChartView(groupTab);
    groupView->setRenderHint(QPainter::Antialiasing);
    groupTab->addWidget(groups);
    groupTab->addWidget(groupView);
    groupTab->setStretchFactor(0, 1);
    groupTab->setStretchFactor(1, 2);
    tabs->addTab(groupTab, tr("Groups"));

    auto* itemTab = new QWidget(tabs);
    auto* itemLayout = new QVBoxLayout(itemTab);
    itemsSubject = new QLabel(itemTab);
    itemsSubject->setWordWrap(true);
    items = new QTableWidget(itemTab);
    items->setObjectName(QStringLiteral("items"));
    items->verticalHeader()->hide();
    items->setEditTriggers(QAbstractItemView::NoEditTriggers);
    items->horizontalHeader()->setStretchLastSection(true);
    itemLayout->addWidget(itemsSubject);
    itemLayout->addWidget(items, 1);
    tabs->addTab(itemTab, tr("Item analysis"));
    // RefreshItems does nothing while its tab is hidden, so coming to the tab has to call it.
    connect(tabs, &QTabWidget::currentChanged, this, &ResultsWindow::RefreshItems);

    damaged = new QTableWidget(tabs);
    damaged->verticalHeader()->hide();
    damaged->setColumnCount(5);
    damaged->setHorizontalHeaderLabels({tr("Journal"), tr("Line"), tr("Kind"), tr("Why"), tr("Text")});
    damaged->horizontalHeader()->setStretchLastSection(true);
    tabs->addTab(damaged, tr("Unreadable lines"));
    layout->addWidget(tabs, 1);
    setCentralWidget(central);

    summary = new QLabel(this);
    statusBar()->addWidget(summary, 1);

    reportTimes = new QTimer(this);
    // With an interval of 0 the timer fires whenever the event loop has dealt with its waiting
    // events. It is not started here but in Shown, once rows are in place.
    reportTimes->setInterval(0);
    connect(reportTimes, &QTimer::timeout, this, &ResultsWindow::ReadSomeReportTimes);
    // The choice is remembered, so later filter changes keep the sort the user asked for.
    connect(proxy, &ResultsProxy::SortAsked, this, [this](int column, Qt::SortOrder order) {
        sortColumn = column;
        sortOrder = order;
        StartShowing();
    });

    for (QComboBox* box : {subject, group, state, attempts})
        connect(box, &QComboBox::currentIndexChanged, this, &ResultsWindow::ApplyFilter);
    for (QDateEdit* edit : {from, to})
        connect(edit, &QDateEdit::dateChanged, this, &ResultsWindow::ApplyFilter);
    connect(name, &QLineEdit::textChanged, this, &ResultsWindow::ApplyFilter);
    resize(1200, 760);
    // Gives the charts, the group table's headings and the status line their empty state before
    // anything is opened.
    Refresh(ShownFigures{});
}

// Replaces everything loaded by the given directories and databases; adding one means passing the
// old lists with the new entry. The subject and group go back to "all", while the dates, the name,
// the state and the attempts stay as set.
void ResultsWindow::Open(const QStringList& newDirs, const QStringList& newDatabases) {
    // The worker reads the rows about to be replaced.
    Settle();
    // The worker holds a pointer to ranks, so this may only happen after Settle.
    ranks.Clear();
    dirs = newDirs;
    databases = newDatabases;
    // The journals come first: a database's run that they hold too is merged into the journal's
    // row.
    set = LoadJournalDirectories(dirs);
    for (const QString& db : databases)
        AddMonitorDatabase(set, db);
    // The model becomes the owner of the rows. The set keeps the directories, which the rows'
    // Directory and Run still index, so the two must be replaced together.
    std::vector<ResultRow> rows = std::move(set.Rows);
    set.Rows.clear();
    // Both blockers last until the end of the method, so refilling the lists starts no worker and
    // the call of ApplyFilter at the end does it once.
    const QSignalBlocker a(subject), b(group);
    subject->clear();
    group->clear();
    // This entry carries no data, which ApplyFilter reads as an empty subject: no choice.
    subject->addItem(tr("all subjects"));
    group->addItem(tr("all groups"));
    for (const QString& s : SubjectTitles(rows))
        subject->addItem(s, s);
    for (const QString& g : GroupNames(rows))
        group->addItem(g.isEmpty() ? tr("(no group)") : g, g);
    // Attempts are judged against each other, so this needs the rows of all sources together, and
    // it must come before the model takes them, as it hands them out only as const.
    MarkAttempts(rows);
    model->SetRows(std::move(rows));
    // The keys are directory and run indices, which mean other runs in the new set.
    choices.clear();

    damaged->setSortingEnabled(false);
    int lines = 0;
    for (const JournalDirectory& d : set.Directories)
        lines += static_cast<int>(d.BadLines.size());
    // The lines are counted beforehand because setItem needs its row to exist.
    damaged->setRowCount(lines);
    int i = 0;
    for (const JournalDirectory& d : set.Directories) {
        for (const BadJournalLine& bad : d.BadLines) {
            damaged->setItem(i, 0, Cell(d.Dir + QLatin1Char('/') + bad.File));
            damaged->setItem(i, 1, Cell(bad.Line));
            damaged->setItem(i, 2, Cell(ProblemText(bad.Problem)));
            damaged->setItem(i, 3, Cell(WhyText(bad.Why)));
            damaged->setItem(i, 4, Cell(FromCp1251(bad.Text)));
            ++i;
        }
    }
    damaged->resizeColumnsToContents();
    tabs->setTabText(tabs->indexOf(damaged),
                     lines > 0 ? tr("Unreadable lines (%1)").arg(lines) : tr("Unreadable lines"));
    if (!set.Problems.isEmpty())
        QMessageBox::warning(this, windowTitle(), set.Problems.join(QLatin1Char('\n')));
    // Lets the next Shown size the columns once, and makes the reading of report times start over
    // from the first row.
    sizeColumns = true;
    nextReport = 0;
    ApplyFilter();
}

// Goes on from nextReport, where the last turn ended. Only reports read count towards the 50, not
// rows skipped: 120 reports take three turns of 50, 50 and 20. A report without a time is passed
// and not tried again until the next Open.
void ResultsWindow::ReadSomeReportTimes() {
    // A few reports per turn of the event loop: the table stays usable while a year's reports are read.
    const std::vector<ResultRow>& rows = model->Rows();
    for (int done = 0; nextReport < rows.size() && done < 50; ++nextReport) {
        const ResultRow& row = rows[nextReport];
        // The time may be known already from the monitor, and a row with Directory -1 has no
        // directory to look in.
        if (row.Time || row.Report.isEmpty() || row.Directory < 0)
            continue;
        ++done;
        const JournalDirectory& d = set.Directories[static_cast<size_t>(row.Directory)];
        const std::optional<RunReport> report = ReadRunReport(d.Dir, d.Runs[static_cast<size_t>(row.Run)]);
        if (report && report->TimeOfDay)
            model->SetTime(static_cast<int>(nextReport), *report->TimeOfDay);
    }
    if (nextReport >= rows.size())
        reportTimes->stop();
}

// Turns the controls into a filter. A control left at its "any" or "all" leaves its field at the
// default, which restricts nothing.
void ResultsWindow::ApplyFilter() {
    ResultFilter f;
    f.Subject = subject->currentData().toString();
    f.Group = group->currentIndex() > 0 ? group->currentData().toString() : QString();
    // An invalid date means an open end, so NoDate must not get into the filter as a real bound.
    if (from->date() != NoDate)
        f.From = from->date();
    if (to->date() != NoDate)
        f.To = to->date();
    f.Name = name->text().trimmed();
    // A combo box without a current entry has index -1, which would be no valid State; it counts
    // as the first entry.
    f.Finished = static_cast<ResultFilter::State>(std::max(0, state->currentIndex()));
    f.Attempt = static_cast<ResultFilter::Attempts>(std::max(0, attempts->currentIndex()));
    // Stored before StartShowing, which may only note that another run is needed; that later run
    // then takes the filter from here.
    wanted = f;
    StartShowing();
}

// Keeps to one worker at a time and folds changes made meanwhile into a single further run. If "I"
// starts a worker and "Iv" and "Iva" are typed before its result is applied, one more run follows,
// with "Iva".
void ResultsWindow::StartShowing() {
    // True until Shown has taken the result, not just until the worker ends, so a finished but
    // unapplied result also holds back a new run.
    if (unapplied) {
        again = true;
        return;
    }
    again = false;
    unapplied = true;
    // The rows' times are set only between two workers, never while one reads them.
    reportTimes->stop();
    const std::vector<ResultRow>* rows = &model->Rows();
    // The filter this worker uses; wanted may have moved on by the time the result is applied.
    showingFilter = wanted;
    // The filter and the sort are copied for the worker, but the rows and ranks are only pointed
    // to and must stay untouched until it ends.
    showing->setFuture(QtConcurrent::run([rows, filter = wanted, column = sortColumn, order = sortOrder,
                                          ranks = &ranks] { return Show(*rows, filter, column, order, *ranks); }));
}

// Reached from the watcher's signal and directly from Settle, so it may be called twice for one
// worker.
void ResultsWindow::Shown() {
    // Covers the signal that arrives after Settle has applied the result, and one that arrives
    // when the next worker is already running.
    if (!unapplied || showing->isRunning())
        return;
    unapplied = false;
    // The controls changed while the worker ran: its result is dropped unseen and the current
    // filter is worked out instead.
    if (again) {
        StartShowing();
        return;
    }
    ShownFigures figures = showing->result();
    // Must come before Refresh, which counts the shown rows and takes the item analysis from the
    // proxy. The order is moved out of figures here, so nothing below may use figures.Order.
    proxy->SetShown(std::move(figures.Order), showingFilter);
    // Done once after each Open, so widths the user has dragged survive a change of filter.
    if (sizeColumns) {
        sizeColumns = false;
        // Sized to the headers and the first thousand rows (Qt's sampling), long texts capped.
        table->resizeColumnsToContents();
        const int widest = table->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 22;
        for (int c : {Name, Subject, Report})
            table->setColumnWidth(c, std::min(table->columnWidth(c), widest));
    }
    Refresh(figures);
    // Resumes the reading that StartShowing stopped, from the row it had reached.
    if (nextReport < model->Rows().size())
        reportTimes->start();
}

// Whether the table still lags behind the controls.
bool ResultsWindow::Filtering() const {
    return unapplied || again;
}

// Blocks the interface thread until the table shows what the controls ask for. Afterwards no
// worker runs, so the rows may be replaced.
void ResultsWindow::Settle() {
    // A loop because Shown may start another worker: with again set, the first pass drops a result
    // and the second applies the new one.
    while (unapplied) {
        showing->waitForFinished();
        // Its finished signal, still to come through the event loop, then finds nothing to do.
        Shown();
    }
}

// Redraws all that depends on the shown rows except the table itself, from figures the worker has
// already counted. The proxy must hold the matching order by now.
void ResultsWindow::Refresh(const ShownFigures& shown) {
    QChart* oldGrade = gradeView->chart();
    QChart* oldQuestion = questionView->chart();
    // setChart gives the previous chart back to the caller, which is why the old ones are fetched
    // first and deleted after the exchange.
    gradeView->setChart(GradeChart(shown.Grades, proxy->Order().size()));
    questionView->setChart(QuestionChart(shown.Questions, shown.ChartSubject));
    delete oldGrade;
    delete oldQuestion;

    const std::vector<GroupFigures>& figures = shown.Groups;
    // With sorting on, filling a cell of the sorted column could move its row, and the cells after
    // it would land in another group's row.
    groups->setSortingEnabled(false);
    groups->clear();
    const QStringList titles{tr("Group"),         tr("Runs"),          tr("Finished"),      tr("Mean percent"),
                             QStringLiteral("5"), QStringLiteral("4"), QStringLiteral("3"), QStringLiteral("2"),
                             tr("not graded"),    tr("not finished")};
    groups->setColumnCount(static_cast<int>(titles.size()));
    groups->setHorizontalHeaderLabels(titles);
    groups->setRowCount(static_cast<int>(figures.size()));
    for (size_t i = 0; i < figures.size(); ++i) {
        const GroupFigures& g = figures[i];
        const int r = static_cast<int>(i);
        groups->setItem(r, 0, Cell(g.Group.isEmpty() ? tr("(no group)") : g.Group));
        groups->setItem(r, 1, Cell(g.Runs));
        groups->setItem(r, 2, Cell(g.Finished));
        // Rounded to one decimal: 71.26 becomes 712.6, then 713, then 71.3.
        groups->setItem(r, 3, Cell(std::round(g.MeanPercent * 10) / 10));
        // The GradeKey values in the order of the titles from column 4 on: key 1, finished without
        // grade, goes to column 8, and key 0, not finished, to column 9. A key no run has is shown
        // as 0.
        const int grades[] = {5, 4, 3, 2, 1, 0};
        for (int k = 0; k < 6; ++k) {
            const auto found = g.Grades.find(grades[k]);
            groups->setItem(r, 4 + k, Cell(found == g.Grades.end() ? 0 : found->second));
        }
    }
    groups->setSortingEnabled(true);
    groups->resizeColumnsToContents();
    QChart* oldGroups = groupView->chart();
    groupView->setChart(GroupChart(figures));
    delete oldGroups;
    RefreshItems();
    int bad = 0;
    for (const JournalDirectory& d : set.Directories)
        bad += static_cast<int>(d.BadLines.size());
    summary->setText(tr("%1 of %2 runs shown; %3 unreadable lines; %4 journal directories")
                         .arg(proxy->Order().size())
                         .arg(model->Rows().size())
                         .arg(bad)
                         .arg(set.Directories.size()));
}

// Fills the item analysis from the shown rows, for the filter's subject or else the one most of
// them have. Called on each Refresh and on each change of tab.
void ResultsWindow::RefreshItems() {
    // The work is put off while the tab is hidden; switching to it comes back here.
    if (tabs->currentWidget() != items->parentWidget())
        return;
    const std::vector<const ResultRow*> pointers = proxy->ShownPointers();
    const QString chosen = ChartSubject(pointers, proxy->Filter().Subject);
    const std::vector<ItemFigures> figures = AnalyseItems(pointers, chosen, [this](const ResultRow& row) {
        // A run's choices are fetched once and kept until the next Open, so a change of filter
        // does not fetch them again. The monitor's runs have -1 for both numbers and share one
        // entry; they have no report file to tell them apart.
        const std::pair<int, int> key{row.Directory, row.Run};
        auto found = choices.find(key);
        if (found == choices.end())
            found = choices.emplace(key, ReportChoices(set, row)).first;
        return found->second;
    });
    itemsSubject->setText(chosen.isEmpty()
                              ? tr("No runs shown.")
                              : tr("%1: discrimination is the share right in the top 27 % of finished runs minus that "
                                   "in the bottom 27 %; "
                                   "the answers' shares are of the runs whose report shows the answer chosen.")
                                    .arg(chosen));
    // The first title has no column here, as the rows start with the question number. The others
    // must match the cells set below: five figures, one share for each choice, then the note.
    const QStringList titles = ItemTitles().mid(1);
    items->clear();
    items->setColumnCount(static_cast<int>(titles.size()));
    items->setHorizontalHeaderLabels(titles);
    items->setRowCount(static_cast<int>(figures.size()));
    // A share of no runs is left blank, which keeps it apart from a true 0 and avoids dividing by
    // zero.
    const auto percent = [](int count, int of) {
        return of > 0 ? Cell(Rounded(100.0 * count / of, 1)) : Cell(QString());
    };
    for (size_t i = 0; i < figures.size(); ++i) {
        const ItemFigures& item = figures[i];
        const int r = static_cast<int>(i);
        int c = 0;
        items->setItem(r, c++, Cell(item.Question));
        items->setItem(r, c++, Cell(item.Reached));
        items->setItem(r, c++, percent(item.Right, item.Reached));
        items->setItem(r, c++, item.Discrimination ? Cell(Rounded(*item.Discrimination, 2)) : Cell(QString()));
        items->setItem(r, c++, Cell(item.Reports));
        for (const int count : item.Chosen)
            items->setItem(r, c++, percent(count, item.Reports));
        const ItemNote note = NoteOf(item);
        items->setItem(r, c, Cell(NoteText(note)));
        // Here c is the note's column, so the whole row is shaded. item() returns null for a cell
        // never set, which is why blank figures above still get an empty cell.
        if (note != ItemNote::None) {
            const QColor shade = note == ItemNote::Negative ? QColor(0xf6, 0xc9, 0xc4) : QColor(0xfa, 0xec, 0xc0);
            for (int k = 0; k <= c; ++k)
                items->item(r, k)->setBackground(shade);
        }
    }
    items->resizeColumnsToContents();
}

// One line for each question from the row's marks, then the report's own text. The marks alone are
// enough for a run without a report, such as one only the monitor knows.
QString ResultsWindow::ReportText(int proxyRow) const {
    const ResultRow& row = proxy->RowAt(proxyRow);
    std::optional<RunReport> report;
    if (row.Directory >= 0 && !row.Report.isEmpty()) {
        const JournalDirectory& d = set.Directories[static_cast<size_t>(row.Directory)];
        report = ReadRunReport(d.Dir, d.Runs[static_cast<size_t>(row.Run)]);
    }
    // Times are shown only when there is exactly one for each mark; otherwise they could stand
    // beside the wrong question.
    const bool timed = report && static_cast<qsizetype>(report->AnswerSeconds.size()) == row.Marks.size();
    QString text;
    for (qsizetype q = 0; q < row.Marks.size(); ++q) {
        const QChar m = row.Marks[q];
        const QString verdict = m == QLatin1Char('1')   ? tr("right")
                                : m == QLatin1Char('2') ? tr("don't know")
                                : m == QLatin1Char('0') ? tr("wrong")
                                : m == QLatin1Char('-') ? tr("not answered")
                                                        : tr("wrong or not answered");
        text += tr("Question %1: %2").arg(q + 1).arg(verdict);
        // A question never reached took no time: "00:00" beside it would read as an answer.
        if (timed && !(m == QLatin1Char('-') && report->AnswerSeconds[static_cast<size_t>(q)] == 0)) {
            const int s = report->AnswerSeconds[static_cast<size_t>(q)];
            // Minutes are not carried into hours: 125 seconds give "02:05", 3725 give "62:05".
            text += QStringLiteral(", %1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
        }
        text += QLatin1Char('\n');
    }
    text += QLatin1Char('\n');
    if (report)
        text += FromCp1251(report->Text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    else if (row.Directory < 0)
        text += tr("Runs of the monitor have no report file.");
    else
        text += tr("This run has no report file.");
    return text;
}

// Takes a shown row. The dialog lives on the stack and exec() returns only when it is closed, so
// its widgets go with it.
void ResultsWindow::ShowReport(int proxyRow) {
    const ResultRow& row = proxy->RowAt(proxyRow);
    QDialog dialog(this);
    dialog.setWindowTitle(tr("Report: %1, %2").arg(row.Name, row.Subject));
    auto* layout = new QVBoxLayout(&dialog);
    // The label shows rich text, so a "<" in a name, group or title has to be escaped or it would
    // be taken for markup. Passing the four texts in one arg call also keeps a "%2" inside a name
    // from being replaced.
    auto* heading = new QLabel(
        QStringLiteral("<b>%1</b> — %2 — %3 — %4")
            .arg(row.Name.toHtmlEscaped(), row.Group.toHtmlEscaped(), row.Subject.toHtmlEscaped(), GradeText(row)),
        &dialog);
    heading->setTextFormat(Qt::RichText);
    layout->addWidget(heading);
    auto* text = new QPlainTextEdit(ReportText(proxyRow), &dialog);
    text->setReadOnly(true);
    layout->addWidget(text, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    // A Close button has the reject role, so it emits rejected and not accepted.
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(760, 600);
    dialog.exec();
}

// Adds to what is already open, and Open then loads the whole list again. An empty path means the
// dialog was cancelled.
void ResultsWindow::ChooseDirectory() {
    const QString dir = QFileDialog::getExistingDirectory(this, tr("Journal directory"));
    if (!dir.isEmpty())
        Open(dirs + QStringList{dir}, databases);
}

void ResultsWindow::ChooseDatabase() {
    const QString file = QFileDialog::getOpenFileName(this, tr("Monitor database"), {},
                                                      tr("SQLite databases (*.sqlite *.db);;All files (*)"));
    if (!file.isEmpty())
        Open(dirs, databases + QStringList{file});
}

void ResultsWindow::ChooseExport() {
    QString filter;
    QString path = QFileDialog::getSaveFileName(this, tr("Export"), {},
                                                tr("Spreadsheet (*.xlsx);;CSV (*.csv);;Class sheet (*.pdf)"), &filter);
    if (path.isEmpty())
        return;
    // The dialog may return a name without a format's extension, while ExportTo picks the format
    // by extension alone.
    path = WithExtension(path, filter);
    // An empty text means success. ExportTo has settled the filter, so the proxy's row count in
    // the message below is the number of runs written.
    const QString error = ExportTo(path);
    if (!error.isEmpty())
        QMessageBox::warning(this, windowTitle(), error);
    else
        statusBar()->showMessage(tr("%1 runs written to %2").arg(proxy->rowCount()).arg(QDir::toNativeSeparators(path)),
                                 15000);
}

// A known extension in any case wins over the chosen filter: "runs.csv" stays as it is even under
// the spreadsheet filter. Any other ending counts as part of the name, so "class.5" with "CSV
// (*.csv)" becomes "class.5.csv".
QString WithExtension(const QString& path, const QString& filter) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("csv") || suffix == QLatin1String("xlsx") || suffix == QLatin1String("pdf"))
        return path;
    // Takes the first "*.word" pattern of the filter; a filter without one leaves the path
    // unchanged.
    const QRegularExpressionMatch chosen = QRegularExpression(QStringLiteral("\\*\\.(\\w+)")).match(filter);
    return chosen.hasMatch() ? path + QLatin1Char('.') + chosen.captured(1) : path;
}

// Writes the shown runs in the shown order, in the format the extension names, and returns an
// error text, empty on success. Settling first makes a filter just typed count for the export.
QString ResultsWindow::ExportTo(const QString& path) {
    Settle();
    // A copy, so that the times read next go into the export without changing the model's rows.
    std::vector<ResultRow> rows = proxy->ShownRows();
    // The timer may not have reached these rows yet, so the times still lacking are read here in
    // one go.
    ReadReportTimes(set, rows);
    // A path without a dot yields the whole path as suffix, which matches no format and ends in
    // the error below.
    const QString suffix = path.section(QLatin1Char('.'), -1).toLower();
    if (suffix == QLatin1String("csv")) {
        return WriteBytesWhole(path, RunsCsv(rows));
    }
    if (suffix == QLatin1String("xlsx"))
        return WriteXlsx(rows, path);
    if (suffix == QLatin1String("pdf")) {
        return WriteClassSheet(rows, subject->currentText(), proxy->Filter().Subject, path);
    }
    return tr("unknown export format \"%1\" (csv, xlsx or pdf)").arg(suffix);
}

} // namespace kavro::results
