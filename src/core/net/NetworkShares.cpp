#include "net/NetworkShares.h"

#include "files/LoadExamSettings.h"
#include "net/SmbFileBackend.h"
#include "texts/Cp1251.h"
#include "util/FileBackends.h"
#include "util/Paths.h"
#include "util/WholeFileWrites.h"

#include <QFileInfo>
#include <cerrno>

namespace kavro {

namespace {

int WindowsCode(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return ShareLogonFailure;
    case ENOENT:
    case ENODEV:
    case ENOTDIR:
    case EINVAL:
        return ShareNotReachable;
    case ECONNREFUSED:
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EHOSTDOWN:
        return ShareBadNetPath;
    default:
        return ShareUnexpectedError;
    }
}

bool JournalFound(const QString& share) {
    return FileExists(JoinPath(share, QStringLiteral("Journal.fqj")).left(255));
}

// The result journal is there and this program may write it.
bool JournalTakesLines(const QString& share) {
    return OpensForWriting(JoinPath(share, QStringLiteral("Journal.fqj")).left(255));
}

} // namespace

void UseNetworkShares() {
    ShareBackend();
}

int ConnectNetworkShare(const QString& path, const std::string& user, const std::string& password) {
    if (!IsUncPath(path))
        return QFileInfo::exists(ToLocalPath(path)) ? ShareConnected : ShareNotReachable;
    if (ShareKey(path).isEmpty())
        return ShareNotReachable;
    SmbFileBackend& backend = ShareBackend();
    if (backend.HasCredentials(path)) {
        if (backend.SessionOpen(path) || backend.DirectoryReachable(ShareRoot(path)))
            return ShareAlreadyConnected;
        // The server went away: the old connection counts for nothing, the share is checked anew.
        backend.ForgetCredentials(path);
    }
    const int error = backend.CheckShare(path, user, password);
    if (error != 0) {
        // Refused credentials stay the share's until it is disconnected: without them its files would be
        // read as the workstation or a guest, as if the exam had given none.
        if ((error == EACCES || error == EPERM) && !(user.empty() && password.empty()))
            backend.KeepCredentials(path, user, password);
        return WindowsCode(error);
    }
    backend.KeepCredentials(path, user, password);
    return ShareConnected;
}

void DisconnectNetworkShare(const QString& path) {
    if (IsUncPath(path))
        ShareBackend().ForgetCredentials(path);
}

bool NetworkShareConnected(const QString& path) {
    if (!IsUncPath(path))
        return QFileInfo::exists(ToLocalPath(path));
    // A connection whose server went away is no connection: journals written there would be lost.
    return ShareBackend().HasCredentials(path) && ShareBackend().DirectoryReachable(path);
}

std::optional<QString> ResolveJournalDir(ExamSettings& settings, const QString& programDir, ShareService& shares) {
    if (!settings.JournalOnShare)
        return programDir;
    const QString share = FromCp1251(settings.SharePath);
    // Staying connected means no new connection before a use. But the release points after the journals
    // and the password check cancel the connection even then, and a server may have gone away: a share
    // used without its credentials, or on no server, would lose the next journal line. Such a share goes
    // through the steps below: connected again, or given up for the program directory.
    //
    // A directory whose result journal the program cannot write (read-only, or a regular file) would
    // swallow every line: it counts as unreachable. Where the journal is missing, the directory must at
    // least take new files. Reached without the exam's credentials, it is tried again with them.
    if (JournalTakesLines(share) ||
        (settings.StayConnected && shares.NetworkShareConnected(share) && CanCreateFilesIn(share)))
        return share;
    const int answer = shares.ConnectNetworkShare(share, settings.ShareUser, settings.SharePassword);
    if ((ShareAccepted(answer) || JournalFound(share)) && (JournalTakesLines(share) || CanCreateFilesIn(share)))
        return share;
    return FallBack(settings, programDir);
}

std::optional<QString> JournalDirForRunEnd(ExamSettings& settings, const QString& programDir, ShareService& shares) {
    if (!settings.JournalOnShare)
        return programDir;
    // The writes that follow are the test: a share that does not answer them is given up then
    // (JournalDirAnswers), and a question asked before each of them would cost the end of every run a
    // round trip or more to the server for nothing.
    const QString share = FromCp1251(settings.SharePath);
    const int answer = shares.ConnectNetworkShare(share, settings.ShareUser, settings.SharePassword);
    if (ShareAccepted(answer))
        return share;
    return ResolveJournalDir(settings, programDir, shares);
}

bool JournalDirAnswers(const QString& dir) {
    if (!IsUncPath(dir))
        return QFileInfo(ToLocalPath(dir)).isDir();
    SmbFileBackend& backend = ShareBackend();
    return !backend.Unreachable(dir) && backend.DirectoryReachable(dir);
}

std::optional<QString> FallBack(ExamSettings& settings, const QString& programDir) {
    if (!settings.LocalFallback)
        return std::nullopt;
    settings.JournalOnShare = false;
    settings.ShareFallenBack = true;
    return programDir;
}

} // namespace kavro
