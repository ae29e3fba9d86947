#include "gui/WorkstationServices.h"

#include "files/LoadExamSettings.h"
#include "gui/dialogs/GeneralError.h"
#include "gui/dialogs/MessageBoxes.h"
#include "gui/dialogs/PasswordDialog.h"
#include "gui/mainwindow/ExamWindowUi.h"
#include "net/NetworkShares.h"
#include "net/ResultMessages.h"
#include "results/Report.h"
#include "texts/Cp1251.h"
#include "util/FileBackends.h"
#include "util/Paths.h"
#include "util/ProgramValues.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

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
    // The share is released once the runs left over were recovered, the other half of preparing.
    kavro::CreateJournals(settings, journal);
}

JournalNotices WorkstationServices::RecoverRuns(const ExamSettings& settings) {
    std::vector<JournalEntry> ended;
    kavro::RecoverRuns(settings, journal, ProgramRandom(), &ended);
    // A run of this workstation whose program died never told the result servers how it ended: they hear
    // it now, as that run, so that none shows it as going on.
    if (settings.ServerEnabled1 || settings.ServerEnabled2 || settings.ServerEnabled3) {
        for (const JournalEntry& entry : ended) {
            if (!entry.EndTold)
                servers->ReportEndedRun(entry.Name, entry.Group, entry.SubjectTitle, entry.QuestionCount,
                                        entry.Unfinished ? UnfinishedResultText() : GradeResultText(entry.Grade));
        }
    }
    if (settings.JournalOnShare && !settings.StayConnected)
        DisconnectNetworkShare(FromCp1251(settings.SharePath));
    JournalNotices notices;
    notices.SetAsideRecords = std::move(journal.SetAsideRecords);
    journal.SetAsideRecords.clear();
    return notices;
}

JournalNotices WorkstationServices::WriteJournals(const RunContext& context) {
    JournalNotices notices;
    if (!context.Settings.KeepJournals)
        return notices;
    JournalWriteOptions options;
    options.Today = context.Time->Today();
    options.ReportText = ReportText;
    WaitForRecords(); // the record thread is done before the line and the record are settled
    JournalEntry entry = MakeJournalEntry(context, options);
    const QString& dir = context.Settings.JournalDir;
    entry.JournalDir = dir;
    // Should the line reach the journal with its answer lost, the mark keeps a later recovery from writing
    // it twice; without a mark the line is written all the same. The run's record may already belong to a
    // share that did not answer (and may still take the line it was sent): its mark stays that line's.
    const bool recordForShare = forShare.has_value();
    const auto mark = [this, recordForShare](std::string_view line, std::int64_t journalSize) {
        if (!recordForShare)
            runRecord.MarkLine(line, journalSize);
        return true;
    };
    const auto reportName = [this] {
        const QString& report = journal.ReportFilePath;
        const qsizetype slash = std::max(report.lastIndexOf(QLatin1Char('/')), report.lastIndexOf(QLatin1Char('\\')));
        return ToCp1251(report.mid(slash + 1));
    };
    if (WriteJournalEntry(dir, entry, journal, ProgramRandom(), mark)) {
        if (recordForShare) {
            // Written here for the share that stopped answering: the record goes on for it, let go.
            notices.KeptForShare = runRecord.Keep(WorkstationRecordBase(), *forShare);
            forShare.reset();
        } else {
            runRecord.Finish();
            if (context.Settings.ShareFallenBack)
                notices.KeptForShare = KeepForShare(context.Settings, entry);
        }
        // The journals take lines again: runs kept on this workstation before are written now.
        RecoverKeptRuns(WorkstationRecordBase(), dir, ProgramRandom(), &notices.SetAsideRecords);
        if (context.Settings.ShareFallenBack)
            HandOverToShare(context.Settings, notices);
    } else if (context.Settings.JournalOnShare && !recordForShare && !JournalDirAnswers(dir)) {
        // Nothing more is asked of a share that does not answer. The record, which holds the result, stays
        // the share's, naming the report already written there, until the journals the exam falls back to
        // have the run, or the program stops.
        entry.ReportFile = reportName();
        forShare = std::move(entry);
        notices.JournalDirSilent = true;
        return notices;
    } else {
        // Never lost: the record keeps the result, and names the report file already written, until the
        // line is in.
        entry.ReportFile = reportName();
        JournalEntry kept = recordForShare ? *forShare : entry;
        forShare.reset();
        // A record that could not be rewritten still holds the result as it was kept when the run was
        // scored; one that was never written is not promised to the supervisor.
        const QString recordPath = runRecord.Path();
        notices.ResultKept =
            runRecord.Keep(WorkstationRecordBase(), kept) || (!recordPath.isEmpty() && FileExists(recordPath));
        // Kept outside the program directory, the record is found only by this account's next start.
        if (notices.ResultKept && WorkstationRecordBase() != Program().ProgramDir)
            notices.KeptOnlyFor = JoinPath(WorkstationRecordBase(), QLatin1String(InProgressDirectoryName));
    }
    notices.ReportNotWritten = journal.ReportNotWritten;
    if (context.Settings.JournalOnShare)
        DisconnectNetworkShare(FromCp1251(context.Settings.SharePath));
    return notices;
}

bool WorkstationServices::KeepForShare(const ExamSettings& settings, JournalEntry entry) {
    // A record of its own, let go at once: whichever start or run's end next finds the share answering
    // writes it there, once, with a report of its own.
    entry.JournalDir = FromCp1251(settings.SharePath);
    entry.ReportFile.clear();
    RunRecorder forShare;
    return forShare.Keep(WorkstationRecordBase(), entry);
}

void WorkstationServices::HandOverToShare(const ExamSettings& settings, JournalNotices& notices) {
    const QString share = FromCp1251(settings.SharePath);
    if (BackendFor(share).Unreachable(share))
        return;
    const int answer = ConnectNetworkShare(share, settings.ShareUser, settings.SharePassword);
    if (!ShareAccepted(answer))
        return;
    RecoverKeptRuns(WorkstationRecordBase(), share, ProgramRandom(), &notices.SetAsideRecords);
    DisconnectNetworkShare(share);
}

void WorkstationServices::RecordProgress(const RunContext& context) {
    if (!context.Settings.KeepJournals)
        return;
    // What closing the window at this moment would write, kept on this workstation's own disk: an answer
    // never waits for a file server.
    ExamRun abandoned = context.Run;
    AbandonRun(abandoned, context.Time->TimeOfDay());
    KeepRecord({context.Settings, abandoned, context.ExamText, context.Texts, context.ExamFile, context.Examinee,
                context.Time});
}

void WorkstationServices::RecordResult(const RunContext& context) {
    if (!context.Settings.KeepJournals)
        return;
    forShare.reset(); // what an earlier run's end owed a share went with that run's record
    KeepRecord(context);
    // The journals come next, and they may not answer: the result is on the disk first.
    WaitForRecords();
}

void WorkstationServices::KeepRecord(const RunContext& context) {
    JournalWriteOptions options;
    options.Today = context.Time->Today();
    options.ReportText = ReportText;
    JournalEntry entry = MakeJournalEntry(context, options);
    entry.JournalDir = context.Settings.JournalDir;
    // Written in order on a thread of its own (its sync costs an answer a few milliseconds otherwise).
    recordWriter.start([this, base = WorkstationRecordBase(), entry = std::move(entry)] {
        // A record that cannot be written keeps the last one, as on this thread; nothing may escape here.
        try {
            runRecord.Update(base, entry, recordRandom);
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
