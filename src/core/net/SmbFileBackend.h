#pragma once
// Files on Windows and Samba shares: \\server\share\dir\file is served by libsmbclient as
// smb://server/share/dir/file. The sharing modes of an open go to the server, so workstations on one
// share exclude each other for real. One libsmbclient context serves every path and keeps its sessions;
// the credentials of a share are those kept for it by ConnectNetworkShare, else what the workstation has
// (libsmbclient's configuration, the current user, a Kerberos ticket) and then an anonymous session.
// libsmbclient is loaded when the first share path is used; without it every share operation fails.
// Each call waits for one timeout at most: a server that leaves one unanswered is silent for a while, and
// its idle connections are let go of on a thread of their own.

#include "util/FileBackends.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct stat;

namespace kavro {

/// "server\share" of a UNC path, lower-cased; empty when the path names no share.
QString ShareKey(const QString& uncPath);

/// \\server\share of a UNC path; empty when the path names no share.
QString ShareRoot(const QString& uncPath);

/// smb://server/share/dir/file for \\server\share\dir\file (UTF-8, each name percent-encoded); empty when
/// the path names no share.
QByteArray SmbUrl(const QString& uncPath);

class SmbFileBackend final : public FileBackend {
public:
    /// `library`: the libsmbclient to load on first use.
    explicit SmbFileBackend(const QString& library = QStringLiteral("libsmbclient.so.0"));
    ~SmbFileBackend() override;

    bool Handles(const QString& path) const override;
    std::unique_ptr<SharedFile> Open(const QString& path, OpenMode mode, FileDisposition disposition) override;
    bool Exists(const QString& path) override;
    std::int64_t SizeOf(const QString& path) override;
    bool MakeDirectories(const QString& path) override;
    bool Remove(const QString& path) override;
    bool Rename(const QString& from, const QString& to) override;
    bool RenameNoReplace(const QString& from, const QString& to) override;
    std::vector<QString> ListFiles(const QString& dir) override;
    /// A call that libsmbclient's timeout ended makes its server silent for a while: calls on it then fail
    /// at once, files let go meanwhile are closed once it answers again.
    bool Unreachable(const QString& path) override;
    bool CanReplaceHeldFile() const override { return false; }
    bool CanRenameOpenFile() const override { return false; }
    bool LocksWhenOpening() const override { return true; }

    /// The TCP port of the servers; 0, the default, is the standard one.
    void SetPort(std::uint16_t port);
    /// How long one call waits for a server that does not answer (5 s unless set: tests shorten it).
    void SetTimeout(int ms);
    int Timeout() const;

    /// Lists the root of the share of `uncPath` with these credentials (Windows-1251; an empty user is the
    /// current user), unless a session checked with the same credentials is still open. 0 when it
    /// answered, else the errno of the failure.
    int CheckShare(const QString& uncPath, const std::string& user, const std::string& password);
    /// Keeps the credentials for every later use of the share of `uncPath`.
    void KeepCredentials(const QString& uncPath, const std::string& user, const std::string& password);
    /// Forgets the share's credentials. Its session stays open, for this program alone, until a check
    /// with other credentials or a server that stops answering ends it.
    void ForgetCredentials(const QString& uncPath);
    /// True while credentials are kept for the share of `uncPath`.
    bool HasCredentials(const QString& uncPath) const;
    /// True while the share's kept credentials have a session open that the server last answered in
    /// (asks nothing of the server).
    bool SessionOpen(const QString& uncPath) const;
    /// True when `uncPath` is a directory the server shows now.
    bool DirectoryReachable(const QString& uncPath);
    /// The modification time the server keeps for the file, in seconds since 1970; empty when unknown.
    std::optional<std::int64_t> ModifiedTime(const QString& uncPath);
    /// The bytes free to this user on the share that holds `uncPath`; empty when the server does not say.
    std::optional<std::int64_t> FreeBytes(const QString& uncPath);

    struct Session;

private:
    /// The server's attributes of `path` (three requests).
    bool Stat(const QString& path, struct stat& info);

    std::shared_ptr<Session> session;
};

/// The backend that serves UNC paths in this program, registered with the file interface on first use.
SmbFileBackend& ShareBackend();

} // namespace kavro
