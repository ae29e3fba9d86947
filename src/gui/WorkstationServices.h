#pragma once
// The services of a workstation as the program runs them: the journals of the journal directory with
// the report file and the in-progress record of each run, the password register, the result servers
// and network shares.

#include "exam/ExamServices.h"
#include "files/TextLines.h"
#include "net/ResultServers.h"
#include "results/Journals.h"
#include "results/RunRecord.h"

#include <QThreadPool>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace kavro {

struct ExamWindowUi;

/// The report file's text: the detailed report with all answers, as plain text, dated `now`.
/// Journal lines, report files, register entries and the in-progress record are dated by the clock of
/// the run they record (RunContext::Time).
std::string DetailedReportText(const RunContext& context, const QDateTime& now);

class WorkstationServices : public JournalService,
                            public PasswordService,
                            public ResultServerService,
                            public ShareService {
public:
    WorkstationServices();
    ~WorkstationServices() override;

    void PrepareJournals(const ExamSettings& settings) override;
    JournalNotices RecoverRuns(const ExamSettings& settings) override;
    JournalNotices WriteJournals(const RunContext& context) override;
    void RecordProgress(const RunContext& context) override;
    void RecordResult(const RunContext& context) override;
    PasswordCheckOutcome CheckExamineePassword(const RunContext& context) override;

    void ConfigureResultServers(const ExamSettings& settings) override;
    void AnnounceRunStart(const ExamSettings& settings, const Examinee& examinee) override;
    void ReportAnswer(int question, int position, char mark) override;
    void SendGrade(int grade) override;
    void SendUnfinished() override;
    void CloseServerConnections() override;
    /// The slots' lights become the window's server lights (the window outlives these services' use).
    void ShowIndicatorsIn(ExamWindowUi& ui, QObject* window);
    ResultServers& Servers() { return *servers; }
    int ConnectNetworkShare(const QString& path, const std::string& user, const std::string& password) override;
    void DisconnectNetworkShare(const QString& path) override;
    bool NetworkShareConnected(const QString& path) override;

    /// The window the password dialog and boxes belong to.
    QWidget* Window = nullptr;
    /// The text written to each report file.
    ReportTextSource ReportText;

    const JournalState& Journal() const { return journal; }
    /// Waits until every in-progress record handed over has been written.
    void WaitForRecords() { recordWriter.waitForDone(); }

private:
    /// Hands the record of `context`'s run, as it stands, to the record thread.
    void KeepRecord(const RunContext& context);
    /// Keeps `entry`, written in the program directory while the exam's share did not answer, for that
    /// share's journals. False when it could not be kept.
    bool KeepForShare(const ExamSettings& settings, JournalEntry entry);
    /// Writes the runs kept for the exam's share into its journals, when it answers now.
    void HandOverToShare(const ExamSettings& settings, JournalNotices& notices);

    JournalState journal;
    RunRecorder runRecord; ///< the in-progress record of the run going on
    /// What the share that stopped answering at the end of the run going on is still owed: its record
    /// stays the share's while the journals the exam falls back to are written.
    std::optional<JournalEntry> forShare;
    // The in-progress record (on the workstation's own disk) is written and synced, which takes
    // milliseconds, on a thread of its own, one record after the other, so that the next question does not
    // wait for the disk; the journals are written once it is done.
    QThreadPool recordWriter;
    Random recordRandom;
    TextLines passwordRegister; ///< the register as last read, kept for the life of the window
    std::unique_ptr<ResultServers> servers;
};

} // namespace kavro
