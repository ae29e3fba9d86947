#pragma once
// What a run asks of the modules around the examination, each behind its own interface: the journals,
// the password register, the result servers and network shares. None has a default: a window or session
// is given the ones the workstation has, and an exam that needs a missing one is refused, never run with
// its records dropped or its passwords unchecked.

#include "exam/ExamRun.h"
#include "files/ExamSettings.h"
#include "files/TextLines.h"
#include "texts/InterfaceTexts.h"
#include "util/Clock.h"

#include <QString>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace kavro {

/// The examinee as the registration page gives it (Windows-1251).
struct Examinee {
    std::string Group;
    std::string Name;
    std::string Password;
};

/// Everything a journal or report needs to know about the run at hand.
struct RunContext {
    const ExamSettings& Settings;
    const ExamRun& Run;
    const TextLines& ExamText;
    const InterfaceTexts& Texts;
    const QString& ExamFile;
    const kavro::Examinee& Examinee;
    /// What the run's records are dated by: the session's clock.
    const Clock* Time = &SystemClock();
};

/// What the password check of the registration page decided.
struct PasswordCheckOutcome {
    bool Accepted = false;      ///< the run may start
    bool ClearPassword = false; ///< the window empties its password field
};

/// Windows' "network name not found", answered when no share can be reached.
inline constexpr int ShareNotReachable = 67;

/// What the supervisor is to be told once the journals were written or runs recovered.
struct JournalNotices {
    /// A result line could not be written: the run's record keeps it on this workstation until it is.
    bool ResultKept = false;
    /// Where the record is kept when only this examinee's account will find it again (its own data
    /// directory, for a program directory served over the network); empty when any start will.
    QString KeptOnlyFor;
    /// The report file could not be written: the result line names none.
    bool ReportNotWritten = false;
    /// In-progress records that could not be read, moved to inprogress/damaged (each named once).
    std::vector<QString> SetAsideRecords;
    /// The journal share did not answer: nothing of the run was written in it.
    bool JournalDirSilent = false;
    /// The run was written in the program directory for a share that did not answer, and is kept on
    /// this workstation for that share's journals until it answers.
    bool KeptForShare = false;
};

/// The journals of the journal directory, with the report file and the in-progress record of a run.
class JournalService {
public:
    virtual ~JournalService() = default;
    /// An exam with journals was loaded: create missing journals in settings.JournalDir.
    virtual void PrepareJournals(const ExamSettings& settings) = 0;
    /// The title page is up: runs left unrecorded (a program that died, a line that could not be written)
    /// are written into settings.JournalDir now. May wait for journals that others hold.
    virtual JournalNotices RecoverRuns(const ExamSettings& settings) = 0;
    /// Records a finished or (run.Unfinished) abandoned run.
    virtual JournalNotices WriteJournals(const RunContext& context) = 0;
    /// A run with journals has started, or recorded an answer: keep what closing the window now would
    /// record, so that a run whose program dies is still recorded.
    virtual void RecordProgress(const RunContext& context) = 0;
    /// A run has been scored: keep its finished result, before any journal is reached, so that a journal
    /// directory that does not answer (or a program stopped for it) never turns it into an abandoned run.
    virtual void RecordResult(const RunContext& context) = 0;
};

/// The password register.
class PasswordService {
public:
    virtual ~PasswordService() = default;
    /// Whether the examinee may start with this password, and whether the field is to be emptied.
    virtual PasswordCheckOutcome CheckExamineePassword(const RunContext& context) = 0;
};

/// The result servers (InfIP1..3, IP1..3) that show a lab's runs live.
class ResultServerService {
public:
    virtual ~ResultServerService() = default;
    /// An exam was loaded: its slots hold for all its runs.
    virtual void ConfigureResultServers(const ExamSettings& settings) = 0;
    /// A registered examinee starts: announce it to the enabled servers.
    virtual void AnnounceRunStart(const ExamSettings& settings, const Examinee& examinee) = 0;
    /// One recorded answer: mark '1' right, '0' wrong, '2' don't-know.
    virtual void ReportAnswer(int question, int position, char mark) = 0;
    /// The end of a finished run with its grade.
    virtual void SendGrade(int grade) = 0;
    /// The end of an abandoned run.
    virtual void SendUnfinished() = 0;
    /// A new run starts: close whatever server connections are open.
    virtual void CloseServerConnections() = 0;
};

/// Network shares with credentials.
class ShareService {
public:
    virtual ~ShareService() = default;
    /// Connects a share with its credentials: 0 connected, 85 already connected, else an error code.
    virtual int ConnectNetworkShare(const QString& path, const std::string& user, const std::string& password) = 0;
    /// Cancels the connection of the share, with force; failures are ignored.
    virtual void DisconnectNetworkShare(const QString& path) = 0;
    /// True while the share is connected.
    virtual bool NetworkShareConnected(const QString& path) = 0;
};

/// The shares of a workstation that has none: every share is unreachable.
class NoShares final : public ShareService {
public:
    int ConnectNetworkShare(const QString&, const std::string&, const std::string&) override {
        return ShareNotReachable;
    }
    void DisconnectNetworkShare(const QString&) override {}
    bool NetworkShareConnected(const QString&) override { return false; }
};

/// The services a workstation has; a null one is missing. Without shares no share can be reached.
struct ExamServices {
    std::shared_ptr<JournalService> Journals;
    std::shared_ptr<PasswordService> Passwords;
    std::shared_ptr<ResultServerService> ResultServers;
    std::shared_ptr<ShareService> Shares;
};

/// The services of one object that implements some of the interfaces: each it implements is filled in.
template <typename T> ExamServices ServicesOf(const std::shared_ptr<T>& all) {
    ExamServices services;
    if constexpr (std::is_base_of_v<JournalService, T>)
        services.Journals = all;
    if constexpr (std::is_base_of_v<PasswordService, T>)
        services.Passwords = all;
    if constexpr (std::is_base_of_v<ResultServerService, T>)
        services.ResultServers = all;
    if constexpr (std::is_base_of_v<ShareService, T>)
        services.Shares = all;
    return services;
}

} // namespace kavro
