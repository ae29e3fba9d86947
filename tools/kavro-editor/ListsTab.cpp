/*
 * Turns a class list in CSV into the examinee list file for the journal directory. LoadClassList
 * reads the rows into `examinees` and shows them in the table; SaveExamineeList writes from
 * `examinees`, not from the table, so a list has to be loaded first. The two Choose methods only
 * ask for a file name and pass it on, and the outcome of reading or writing is reported through
 * Show in the status label.
 */
#include "ListsTab.h"

#include "EditorTexts.h"

#include "texts/Cp1251.h"
#include "util/ProgramValues.h"
#include "util/WholeFileWrites.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kavro::editor {

ListsTab::ListsTab(QWidget* parent)
    : QWidget(parent), table(new QTableWidget(0, 2, this)), status(new QLabel(this)),
      save(new QPushButton(tr("Save the examinee list..."), this)) {
    setObjectName(QStringLiteral("listsTab"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(tr("With registration from a list only (Spisok=1) examinees choose their group and "
                                "name from the examinee list JSpisok.fqj in the journal directory. Make it from a "
                                "class list saved by a spreadsheet as CSV, whose first row names the columns "
                                "group and name."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* buttons = new QHBoxLayout;
    auto* open = new QPushButton(tr("Open a class list (CSV)..."), this);
    open->setObjectName(QStringLiteral("openClassList"));
    save->setObjectName(QStringLiteral("saveExamineeList"));
    save->setEnabled(false);
    buttons->addWidget(open);
    buttons->addWidget(save);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    status->setObjectName(QStringLiteral("classListStatus"));
    status->setWordWrap(true);
    layout->addWidget(status);
    table->setObjectName(QStringLiteral("examinees"));
    table->setHorizontalHeaderLabels({tr("Group"), tr("Name")});
    table->horizontalHeader()->setStretchLastSection(true);
    // The table is only a view of `examinees`: a name changed in it would not reach the file that
    // is written.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(table, 1);
    connect(open, &QPushButton::clicked, this, &ListsTab::ChooseClassList);
    connect(save, &QPushButton::clicked, this, &ListsTab::ChooseOutput);
}

void ListsTab::Show(const QString& message, bool fault) {
    status->setText(message);
    // The empty style sheet takes away the red of an earlier fault.
    status->setStyleSheet(fault ? QStringLiteral("color: #b00000;") : QString());
}

bool ListsTab::LoadClassList(const QString& csv) {
    // Emptied before the file is opened, so that after a failed read neither the rows nor the Save
    // button of the list before remain, and the old list cannot be saved in mistake for the new
    // one.
    examinees.clear();
    table->setRowCount(0);
    save->setEnabled(false);
    QFile file(csv);
    if (!file.open(QIODevice::ReadOnly)) {
        Show(tr("%1 cannot be read: %2").arg(QDir::toNativeSeparators(csv), file.errorString()), true);
        return false;
    }
    const QByteArray bytes = file.readAll();
    try {
        examinees = ReadClassList(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    } catch (const ClassListError& e) {
        // One arg call puts both values in, so a "%2" within the path is not taken for a place
        // marker.
        Show(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(csv),
                                          QString::fromStdString(e.Describe(RussianInterface()))),
             true);
        return false;
    }
    // The rows have to exist before setItem, which does not store an item for a row outside the
    // table.
    table->setRowCount(static_cast<int>(examinees.size()));
    for (size_t i = 0; i < examinees.size(); ++i) {
        table->setItem(static_cast<int>(i), 0, new QTableWidgetItem(FromCp1251(examinees[i].Group)));
        table->setItem(static_cast<int>(i), 1, new QTableWidgetItem(FromCp1251(examinees[i].Name)));
    }
    save->setEnabled(true);
    Show(tr("%n examinee(s) read from %1.", nullptr, static_cast<int>(examinees.size()))
             .arg(QDir::toNativeSeparators(csv)),
         false);
    return true;
}

bool ListsTab::SaveExamineeList(const QString& target) {
    if (examinees.empty())
        return false;
    try {
        WriteWholeFile(target, ExamineeListText(examinees));
    } catch (const std::exception& e) {
        Show(tr("%1 cannot be written: %2").arg(QDir::toNativeSeparators(target), FromCp1251(e.what())), true);
        return false;
    }
    Show(tr("The examinee list %1 is written: put it into the exam's journal directory.")
             .arg(QDir::toNativeSeparators(target)),
         false);
    return true;
}

void ListsTab::ChooseClassList() {
    const QString csv =
        QFileDialog::getOpenFileName(this, tr("Open a class list"), {}, tr("Class lists (*.csv);;All files (*)"));
    // Cancelling gives an empty name and keeps the list already loaded; LoadClassList would clear
    // it before finding that nothing can be opened.
    if (!csv.isEmpty())
        LoadClassList(csv);
}

void ListsTab::ChooseOutput() {
    // The file name proposed is the one the intro text tells the teacher about; the directory is
    // only a starting point.
    const QString target = QFileDialog::getSaveFileName(
        this, tr("Save the examinee list"), QDir(Program().ProgramDir).filePath(QStringLiteral("JSpisok.fqj")),
        tr("ClassListRow lists (*.fqj)"));
    if (!target.isEmpty())
        SaveExamineeList(target);
}

} // namespace kavro::editor
