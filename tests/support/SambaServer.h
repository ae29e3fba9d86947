#pragma once
// A Samba server of the test's own on 127.0.0.1 (tests/support/samba-fixture.sh): a share, an account
// with a password made up when it starts, and the real smbclient to look at the share as a peer would.

#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <optional>
#include <string>

namespace kavro::test {

class SambaServer {
public:
    SambaServer();
    ~SambaServer();
    SambaServer(const SambaServer&) = delete;
    SambaServer& operator=(const SambaServer&) = delete;

    /// Starts smbd (again on the same port and share after Stop). False when it cannot run here: then
    /// Why() says why, and SkipText() is the message a test skips with. Refused (not unavailable) under
    /// KAVRO_NO_SAMBA, which the suite sets for the tests outside the share label.
    bool Start();
    void Stop();
    bool Running() const { return running; }
    /// Stops the server and the processes serving its clients with SIGSTOP, as a hung file server or a
    /// pulled cable looks to its clients: connections stay open and nothing answers. Thaw lets it go on.
    void Freeze();
    void Thaw();
    /// True when smbd could not run on this machine at all (not installed, not root).
    bool Unavailable() const { return unavailable; }
    QString Why() const { return why; }

    std::uint16_t Port() const { return port; }
    const std::string& User() const { return user; }
    const std::string& Password() const { return password; }
    /// \\127.0.0.1\exam\<relative> (relative may be empty or use either slash).
    QString Unc(const QString& relative = {}) const;
    /// The same place in the share's directory on this machine.
    QString Local(const QString& relative = {}) const;
    /// \\127.0.0.1\public\<relative>: a read-only share that guests may read.
    QString PublicUnc(const QString& relative = {}) const;
    /// The same place in the public share's directory on this machine.
    QString PublicLocal(const QString& relative = {}) const;

    /// Runs smbclient's commands on the share with the account (password from a file, never argv).
    /// Its output; `ok` tells whether it succeeded.
    QByteArray Smbclient(const QString& commands, bool* ok = nullptr) const;
    /// A file of the share as smbclient fetches it; empty optional when it cannot.
    std::optional<QByteArray> Fetch(const QString& relative) const;
    /// How many times a client has connected to the share since the server was made (the server's log).
    int ShareConnects() const;
    /// The server's logs (and the share's files) contain `secret`.
    bool LogsContain(const std::string& secret) const;

    /// For a forked child that plays another workstation: a share client of its own with the account's
    /// credentials serves the share from now on (the parent's connection is not the child's to use).
    void BecomeAnotherWorkstation() const;

    /// The server the tests of this program use, and the share backend of the program pointed at it: the
    /// suite's when the file KAVRO_SUITE_SAMBA names a running one (samba-fixture.sh up, run once by CTest
    /// for the share tests that leave the server as it is, each keeping to folders named with its process
    /// ID), else one started on first use and stopped at exit. Stopping or freezing the suite's fails the
    /// test instead.
    static SambaServer& Shared();

private:
    QString Path(const QString& relative) const;
    bool ReadCredentials();
    bool JoinSuiteServer(const QString& directoryFile);

    QTemporaryDir dir;
    QString suiteDir; ///< the suite's server's directory, when this is that server
    std::uint16_t port = 0;
    std::string user;
    std::string password;
    bool running = false;
    bool unavailable = false;
    QString why;
};

/// Skips the test when smbd cannot run here; fails instead when KAVRO_REQUIRE_SAMBA is set (CI).
#define KAVRO_NEED_SAMBA(server)                                                                                       \
    do {                                                                                                               \
        if (!(server).Running() && !(server).Start()) {                                                                \
            if ((server).Unavailable() && qEnvironmentVariableIsEmpty("KAVRO_REQUIRE_SAMBA"))                          \
                GTEST_SKIP() << "no Samba server for this test: " << (server).Why().toStdString();                     \
            FAIL() << "the Samba server did not start: " << (server).Why().toStdString();                              \
        }                                                                                                              \
    } while (false)

} // namespace kavro::test
