// The detail button of the result page: the report shown in ReportView, then saved as RTF.
#include "gui/mainwindow/ExamWindow.h"

#include "gui/dialogs/GeneralError.h"
#include "gui/widgets/StyledTextView.h"
#include "results/Report.h"
#include "results/RtfWriter.h"
#include "texts/Cp1251.h"

#include <QDateTime>
#include <QFileDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>

namespace kavro {

void ExamWindow::ConnectReport() {
    ConnectGuarded(ui.ReportButton, &QPushButton::clicked, this, &ExamWindow::OnReportButton);
}

QString ExamWindow::AskReportFile() {
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("reportFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("rtf"));
    dialog.setNameFilter(QStringLiteral("File RTF (*.rtf)"));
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
        const QString path = ChooseReportFile ? ChooseReportFile() : QString();
        if (!path.isEmpty())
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
