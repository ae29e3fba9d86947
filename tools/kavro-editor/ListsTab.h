#pragma once
// The Lists tab: the examinee list JSpisok.fqj that a list-only exam offers, made from a class list a
// spreadsheet exports (CSV), shown before it is written.

#include "exam/ClassList.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;

namespace kavro::editor {

class ListsTab : public QWidget {
    Q_OBJECT
public:
    explicit ListsTab(QWidget* parent = nullptr);

    /// Reads the class list `csv` and shows its examinees; a fault is shown with its line, and nothing
    /// can be written until another list is read.
    bool LoadClassList(const QString& csv);
    /// Writes the examinee list read last to `file`; false (and why, shown) when it cannot.
    bool SaveExamineeList(const QString& file);

private:
    void ChooseClassList();
    void ChooseOutput();
    void Show(const QString& message, bool fault);

    std::vector<ClassListRow> examinees;
    QTableWidget* table;
    QLabel* status;
    QPushButton* save;
};

} // namespace kavro::editor
