#include "gui/WorkstationServices.h"

#include "gui/dialogs/GeneralError.h"
#include "gui/dialogs/MessageBoxes.h"
#include "gui/dialogs/PasswordDialog.h"
#include "gui/mainwindow/ExamWindowUi.h"
#include "net/NetworkShares.h"
#include "net/ResultMessages.h"
#include "results/Report.h"
#include "texts/Cp1251.h"
#include "util/FileBackends.h"

#include <QDateTime>
#include <QRandomGenerator>

namespace kavro {

std::string DetailedReportText(const RunContext& context, const QDateTime& now) {
    return BuildReport(context, DesignReportFonts(), now).PlainText();
}

WorkstationServices::WorkstationServices()
    : ReportText([](const RunContext& context) { return DetailedReportText(context, context.Time->Now()); }),
      recordRandom(QRandomGenerator::global()->generate()), servers(std::make_unique<ResultServers>()) {
    recordWriter.setMaxThreadCount(1);
    // The box is shown from the event loop, not inside the socket's handler or a wait of the client.
    servers->ConversionError = [this](const std::string& message) {
        QMetaObject::invokeMethod(
            servers.get(), [message] { ShowGeneralError(message); }, Qt::QueuedConnection);
    };
}

WorkstationServices::~WorkstationServices() {
    WaitForRecords();
}

void WorkstationServices::PrepareJournals(const ExamSettings& settings) {
    kavro::PrepareJournals(settings, journal);
    if (settings.JournalOnShare && !settings.StayConnected)
        DisconnectNetworkShare(FromCp1251(settings.SharePath));
}

void WorkstationServices::WriteJournals(const RunContext& context) {
    JournalWriteOptions options;
    options.Today = context.Time->Today();
    options.ReportText = ReportText;
    WaitForRecords();
    kavro::WriteJournals(context, journal, options);
    runRecord.Finish();
    recordOnShare = false;
    if (context.Settings.KeepJournals && context.Settings.JournalOnShare)
        DisconnectNetworkShare(FromCp1251(context.Settings.SharePath));
}

void WorkstationServices::RecordProgress(const RunContext& context) {
    if (!context.Settings.KeepJournals)
        return;
    // What closing the window at this moment would write.
    ExamRun abandoned = context.Run;
    AbandonRun(abandoned, context.Time->TimeOfDay());
    const RunContext now{context.Settings, abandoned,        context.ExamText, context.Texts,
                         context.ExamFile, context.Examinee, context.Time};
    JournalWriteOptions options;
    options.Today = context.Time->Today();
    options.ReportText = ReportText;
    const QString dir = context.Settings.JournalDir;
    JournalEntry entry = MakeJournalEntry(now, options);
    // A record made on a share stays there for the run, even after a fall-back to a local directory.
    recordOnShare = recordOnShare || IsUncPath(dir);
    if (recordOnShare) {
        WaitForRecords();
        runRecord.Update(dir, entry);
        return;
    }
    recordWriter.start([this, dir, entry = std::move(entry)] {
        // A record that cannot be written keeps the last one, as on this thread; nothing may escape here.
        try {
            runRecord.Update(dir, entry, recordRandom);
        } catch (...) {
        }
    });
}

PasswordCheckOutcome WorkstationServices::CheckExamineePassword(const RunContext& context) {
    PasswordCheckOptions options;
    options.RegisterLines = &passwordRegister;
    options.DisconnectShare = [this](const QString& path) { DisconnectNetworkShare(path); };
    return RunPasswordCheck(context, Window, options);
}

void WorkstationServices::ConfigureResultServers(const ExamSettings& settings) {
    servers->Configure(settings);
}

void WorkstationServices::AnnounceRunStart(const ExamSettings& settings, const Examinee& examinee) {
    servers->OpenConnections(examinee.Name, examinee.Group, settings.SubjectTitle, settings.LastQuestion + 1);
}

void WorkstationServices::ReportAnswer(int question, int position, char mark) {
    servers->ReportAnswer(question, position, mark);
}

void WorkstationServices::SendGrade(int grade) {
    servers->SendResult(GradeResultText(grade));
}

void WorkstationServices::SendUnfinished() {
    servers->SendResult(UnfinishedResultText());
}

void WorkstationServices::CloseServerConnections() {
    servers->Reset();
}

void WorkstationServices::ShowIndicatorsIn(ExamWindowUi& ui, QObject* window) {
    QObject::connect(servers.get(), &ResultServers::IndicatorChanged, window,
                     [&ui](int slot, ServerIndicator indicator) { ui.ShowServerIndicator(slot, indicator); });
}

int WorkstationServices::ConnectNetworkShare(const QString& path, const std::string& user,
                                             const std::string& password) {
    return kavro::ConnectNetworkShare(path, user, password);
}

void WorkstationServices::DisconnectNetworkShare(const QString& path) {
    kavro::DisconnectNetworkShare(path);
}

bool WorkstationServices::NetworkShareConnected(const QString& path) {
    return kavro::NetworkShareConnected(path);
}

} // namespace kavro
