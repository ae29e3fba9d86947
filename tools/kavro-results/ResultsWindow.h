#pragma once
// The teacher's window: the runs of the opened journal directories as a sortable, filtered table,
// the charts of grades and of each question, figures per group, the item analysis and the lines that
// could not be read.

#include "ResultsModel.h"
#include "ShownRows.h"

#include <QMainWindow>
#include <map>

class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTableView;
class QTableWidget;
class QTabWidget;
class QTimer;
template <typename T> class QFutureWatcher;

namespace kavro::results {

/// Installs the program's words (and Qt's own) in the language of QLocale(), which follows the
/// system's language; English needs none. Answers whether the program's translation was found.
bool InstallTranslations();

/// The export's path with the extension of the file type chosen in the dialog (`filter`, as
/// "CSV (*.csv)"), unless it ends in one the export knows.
QString WithExtension(const QString& path, const QString& filter);

class ResultsWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit ResultsWindow(QWidget* parent = nullptr);

    /// Loads these journal directories and databases in place of what was shown.
    void Open(const QStringList& dirs, const QStringList& databases);
    /// Exports the shown rows; the format follows the extension. An empty text on success.
    QString ExportTo(const QString& path);

    /// Whether the filters' outcome is still being worked out.
    bool Filtering() const;
    /// Waits until the table, the charts and the figures show the filters as they are now.
    void Settle();

    QTabWidget* Tabs() const { return tabs; }
    QTableView* Table() const { return table; }
    ResultsProxy* Proxy() const { return proxy; }
    /// Shows the run's report as the detailed report (a dialog).
    void ShowReport(int proxyRow);
    /// What that dialog shows: the verdict and answer time of each question, then the report file's text.
    QString ReportText(int proxyRow) const;

private:
    void ChooseDirectory();
    void ChooseDatabase();
    void ChooseExport();
    void ApplyFilter();
    /// Works out the shown rows for `wanted` and the sort on a worker, one worker at a time.
    void StartShowing();
    void Shown();
    void Refresh(const ShownFigures& shown);
    void ReadSomeReportTimes();
    /// The item analysis of the shown runs, when its tab is the one shown.
    void RefreshItems();

    QStringList dirs, databases;
    ResultSet set;
    ResultsModel* model;
    ResultsProxy* proxy;
    QTabWidget* tabs;
    QTableView* table;
    QComboBox* subject;
    QComboBox* group;
    QComboBox* state;
    QComboBox* attempts;
    QDateEdit* from;
    QDateEdit* to;
    QLineEdit* name;
    QChartView* gradeView;
    QChartView* questionView;
    QTableWidget* groups;
    QChartView* groupView;
    QTableWidget* items;
    QLabel* itemsSubject;
    /// The chosen answers of each report read for the item analysis, by directory and run.
    std::map<std::pair<int, int>, std::vector<int>> choices;
    QTableWidget* damaged;
    QLabel* summary;
    QTimer* reportTimes;
    size_t nextReport = 0;
    QFutureWatcher<ShownFigures>* showing;
    ResultFilter wanted, showingFilter;
    bool unapplied = false; ///< a worker was started whose outcome is not shown yet
    bool again = false;     ///< the filter or the sort changed while a worker ran
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    SortRanks ranks; ///< used by the one worker at a time
    bool sizeColumns = false;
};

} // namespace kavro::results
