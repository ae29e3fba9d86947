#pragma once
// What a run asks of the modules around the examination: the journals, the password register,
// the result servers and network shares. The main window holds one ExamServices and calls it at the
// points of the flow; each module overrides its part. The base answers as a workstation without
// them: nothing is recorded or sent, every password is accepted, and shares cannot be reached.

#include "exam/ExamRun.h"
#include "files/ExamSettings.h"
#include "files/TextLines.h"
#include "texts/InterfaceTexts.h"

#include <QString>
#include <string>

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
};

/// What the password check of the registration page decided.
struct PasswordCheckOutcome {
    bool Accepted = false;      ///< the run may start
    bool ClearPassword = false; ///< the window empties its password field
};

/// Windows' "network name not found", answered when no share can be reached.
inline constexpr int ShareNotReachable = 67;

class ExamServices {
public:
    virtual ~ExamServices() = default;

    /// The window was shown with journals on: create missing journals in settings.JournalDir.
    virtual void PrepareJournals(const ExamSettings& settings) { (void)settings; }
    /// Records a finished or (run.Unfinished) abandoned run.
    virtual void WriteJournals(const RunContext& context) { (void)context; }
    /// A run with journals has started, or recorded an answer: keep what closing the window now would
    /// record, so that a run whose program dies is still recorded.
    virtual void RecordProgress(const RunContext& context) { (void)context; }
    /// Whether the examinee may start with this password, and whether the field is to be emptied.
    virtual PasswordCheckOutcome CheckExamineePassword(const RunContext& context) {
        (void)context;
        return {true, false};
    }

    /// An exam was loaded: its result-server slots (InfIP1..3, IP1..3) hold for all its runs.
    virtual void ConfigureResultServers(const ExamSettings& settings) { (void)settings; }
    /// A registered examinee starts: announce it to the enabled result servers.
    virtual void AnnounceRunStart(const ExamSettings& settings, const Examinee& examinee) {
        (void)settings;
        (void)examinee;
    }
    /// One recorded answer: mark '1' right, '0' wrong, '2' don't-know.
    virtual void ReportAnswer(const ExamSettings& settings, int question, int position, char mark) {
        (void)settings;
        (void)question;
        (void)position;
        (void)mark;
    }
    /// The end of a run: "@<grade>@", or "@Not Fin@" for an abandoned one.
    virtual void SendResult(const ExamSettings& settings, const std::string& text) {
        (void)settings;
        (void)text;
    }
    /// A new run starts: close whatever server connections are open.
    virtual void CloseServerConnections() {}

    /// Connects a share with its credentials: 0 connected, 85 already connected, else an error code.
    virtual int ConnectNetworkShare(const QString& path, const std::string& user, const std::string& password) {
        (void)path;
        (void)user;
        (void)password;
        return ShareNotReachable;
    }
    /// Cancels the connection of the share, with force; failures are ignored.
    virtual void DisconnectNetworkShare(const QString& path) { (void)path; }
    /// True while the share is connected.
    virtual bool NetworkShareConnected(const QString& path) {
        (void)path;
        return false;
    }
};

} // namespace kavro
