// The detail button of the result page: the report shown in ReportView, then saved as RTF.
#include "gui/mainwindow/ExamWindow.h"

#include "gui/dialogs/GeneralError.h"
#include "gui/dialogs/MessageBoxes.h"
#include "gui/widgets/StyledTextView.h"
#include "results/Report.h"
#include "results/ReportSaving.h"
#include "results/RtfWriter.h"
#include "results/RunRecord.h"
#include "texts/Cp1251.h"
#include "texts/FormatNumbers.h"
#include "util/FileBackends.h"
#include "util/ProgramValues.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QUrl>

namespace kavro {

void ExamWindow::ConnectReport() {
    ConnectGuarded(ui.ReportButton, &QPushButton::clicked, this, &ExamWindow::OnReportButton);
}

ReportSavePlaces ExamWindow::ReportPlaces() const {
    ReportSavePlaces places;
    places.Documents = DocumentsFolder();
    places.LabFolders = {Program().ProgramDir, WorkstationRecordBase()};
    if (!IsUncPath(Settings.JournalDir))
        places.LabFolders.push_back(Settings.JournalDir);
    return places;
}

QString ExamWindow::AskReportFile() {
    const QString documents = DocumentsFolder();
    if (documents.isEmpty())
        return {};
    // The dialog shows the examinee's documents folder only, and changes nothing but by saving: no
    // rename, deletion or new folder, no way up and out of it.
    QFileDialog dialog(this, QString(), documents);
    dialog.setObjectName(QStringLiteral("reportFileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ReadOnly);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("rtf"));
    dialog.setNameFilter(QStringLiteral("File RTF (*.rtf)"));
    dialog.setSidebarUrls({QUrl::fromLocalFile(documents)});
    dialog.setHistory({});
    // Qt's own dialog offers ways elsewhere (up, back, forward, the folders above) and a new folder.
    for (const char* way :
         {"toParentButton", "backButton", "forwardButton", "lookInLabel", "lookInCombo", "newFolderButton"}) {
        if (auto* control = dialog.findChild<QWidget*>(QLatin1String(way)))
            control->hide();
    }
    const QString root = QFileInfo(documents).canonicalFilePath();
    connect(&dialog, &QFileDialog::directoryEntered, &dialog, [&dialog, documents, root](const QString& folder) {
        const QString entered = QFileInfo(folder).canonicalFilePath();
        if (entered != root && !entered.startsWith(root + QLatin1Char('/')))
            dialog.setDirectory(documents);
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

StyledText ExamWindow::BuildReportText(const std::function<void()>& questionDone) const {
    // The same clock the run was timed with, so a test's injected day and time reach the header.
    return BuildReport(Context(), DesignReportFonts(), Time->Now(), questionDone);
}

void ExamWindow::OnReportButton() {
    if (ReportShown) {
        // A kiosk's examinee gets no dialog at all: the report goes to a name of its own in their folder.
        const QString path = Settings.HideTaskbar
                                 ? FixedReportPath(DocumentsFolder(), Context().Examinee.Name, Time->Today())
                             : ChooseReportFile ? ChooseReportFile()
                                                : QString();
        if (path.isEmpty())
            return;
        const ReportSavePlaces places = ReportPlaces();
        if (CheckReportSaveTarget(path, places) != ReportSaveRefusal::None) {
            ShowErrorBox(Texts.U_ERROR, FormatTexts(Texts.U_REPORTSAVEREFUSED, {ToCp1251(places.Documents)}));
            return;
        }
        SaveRtfFile(shownReport, path);
        return;
    }
    ReportVisible = true;
    ui.ReportButton->setEnabled(false);
    ui.ProgressBar->setRange(0, Settings.LastQuestion + 1);
    ui.ProgressBar->setValue(0);
    ui.ProgressBar->show();
    // Whatever happens while building, the button and the indicator come back.
    struct Restore {
        ExamWindow* window;
        ~Restore() {
            window->ui.ProgressBar->hide();
            window->ui.ReportButton->setEnabled(true);
        }
    } restore{this};

    shownReport = BuildReportText([this] { ui.ProgressBar->setValue(ui.ProgressBar->value() + 1); });
    ShowStyledText(ui.ReportView, shownReport);
    ui.ReportView->setVisible(ReportVisible);
    ui.ReportButton->setText(FromCp1251(Texts.U_REPORTSAVE));
    ReportShown = true;
}

} // namespace kavro
