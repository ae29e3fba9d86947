#include "support/SambaServer.h"

#include "net/SmbFileBackend.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <optional>

#include <csignal>
#include <unistd.h>

namespace kavro::test {

namespace {

QString Script() {
    return QStringLiteral(KAVRO_SOURCE_DIR "/tests/support/samba-fixture.sh");
}

} // namespace

SambaServer::SambaServer() = default;

SambaServer::~SambaServer() {
    if (suiteDir.isEmpty())
        Stop();
}

QString SambaServer::Path(const QString& relative) const {
    return (suiteDir.isEmpty() ? dir.path() : suiteDir) + QLatin1Char('/') + relative;
}

namespace {

// Gives 0 when the file is missing or holds no number. Callers insist on more than 1 because the
// PID gets negated to signal a group: kill(-1) would reach every process the user may signal, and
// kill(0) the test's own group.
pid_t ServerPid(const QString& pidPath) {
    QFile pidFile(pidPath);
    if (!pidFile.open(QIODevice::ReadOnly))
        return 0;
    return static_cast<pid_t>(pidFile.readAll().trimmed().toInt());
}

} // namespace

bool SambaServer::ReadCredentials() {
    QFile credentials(Path(QStringLiteral("private/credentials")));
    if (!credentials.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : credentials.readAll().split('\n')) {
        // Both prefixes are 11 characters long, hence the same cut for either value.
        if (line.startsWith("username = "))
            user = line.mid(11).toStdString();
        else if (line.startsWith("password = "))
            password = line.mid(11).toStdString();
    }
    return true;
}

// The suite's server counts only while its smbd lives: a skipped or stopped start leaves no PID behind.
bool SambaServer::JoinSuiteServer(const QString& directoryFile) {
    QFile named(directoryFile);
    if (!named.open(QIODevice::ReadOnly))
        return false;
    // Set before the checks because Path resolves against it; every failure below clears it, so
    // that a later Start uses `dir` again.
    suiteDir = QFile::decodeName(named.readAll().trimmed());
    if (suiteDir.isEmpty())
        return false;
    QFile portFile(Path(QStringLiteral("port")));
    const pid_t pid = ServerPid(Path(QStringLiteral("smbd.pid")));
    if (pid <= 1 || ::kill(pid, 0) != 0 || !portFile.open(QIODevice::ReadOnly) || !ReadCredentials()) {
        suiteDir.clear();
        return false;
    }
    port = static_cast<std::uint16_t>(portFile.readAll().trimmed().toUInt());
    running = port != 0;
    if (!running)
        suiteDir.clear();
    return running;
}

bool SambaServer::Start() {
    if (running)
        return true;
    // Set by the suite for the tests outside the share label: a test that needs the server is mislabelled.
    if (qEnvironmentVariableIsSet("KAVRO_NO_SAMBA")) {
        why = QStringLiteral("this test starts the tests' Samba server but is not labelled share: "
                             "give it a name of KAVRO_SHARE_TESTS (tests/CMakeLists.txt)");
        return false;
    }
    QProcess script;
    QStringList arguments{QStringLiteral("start"), dir.path()};
    // A restart asks for the port of the earlier run, so a client set up with that port can find
    // the server again.
    if (port != 0)
        arguments << QString::number(port);
    script.start(Script(), arguments);
    if (!script.waitForFinished(60000) || script.exitStatus() != QProcess::NormalExit) {
        why = QStringLiteral("the fixture script did not finish");
        return false;
    }
    if (script.exitCode() != 0) {
        unavailable = script.exitCode() == 77;
        why = QString::fromLocal8Bit(script.readAllStandardError()).trimmed();
        return false;
    }
    port = static_cast<std::uint16_t>(script.readAllStandardOutput().trimmed().toUInt());
    if (!ReadCredentials()) {
        why = QStringLiteral("the fixture wrote no credentials");
        return false;
    }
    running = true;
    return true;
}

// Stopped by its PID without the script, so that it also works while the program exits.
void SambaServer::Stop() {
    if (!running)
        return;
    if (!suiteDir.isEmpty()) {
        ADD_FAILURE() << "the suite's Samba server serves other tests too: a test that stops it needs its own";
        return;
    }
    // Cleared first, so the early returns below also leave the object stopped and ready for
    // another Start.
    running = false;
    QFile pidFile(Path(QStringLiteral("smbd.pid")));
    if (!pidFile.open(QIODevice::ReadOnly))
        return;
    const pid_t pid = static_cast<pid_t>(pidFile.readAll().trimmed().toInt());
    pidFile.remove();
    if (pid <= 1)
        return;
    // smbd leads a session of its own: its group is the server and the children serving clients.
    ::kill(-pid, SIGTERM);
    ::kill(-pid, SIGCONT); // a frozen server takes the signal only once it runs again
    const auto gone = [pid] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray text = stat.readAll();
        // The state letter follows the command name, which stands in parentheses and may hold one
        // itself, hence the last. In "123 (smbd) Z 1" the parenthesis is at index 9 and the letter
        // at 11. Z is a zombie, dead but not yet reaped, so it counts as gone.
        const qsizetype close = text.lastIndexOf(')');
        return close < 0 || text.mid(close + 2, 1) == "Z";
    };
    for (int i = 0; i < 200 && !gone(); ++i)
        ::usleep(25000);
    if (!gone())
        ::kill(-pid, SIGKILL);
    // Children serving a client may outlive the parent for a moment; the port must be free for a restart.
    for (int i = 0; i < 200 && ::kill(-pid, 0) == 0; ++i)
        ::usleep(25000);
}

void SambaServer::Freeze() {
    if (!suiteDir.isEmpty()) {
        ADD_FAILURE() << "the suite's Samba server serves other tests too: a test that freezes it needs its own";
        return;
    }
    // Stopping the whole group keeps connections open but unanswered, so a client meets silence,
    // not a refusal.
    if (const pid_t pid = ServerPid(Path(QStringLiteral("smbd.pid"))); running && pid > 1)
        ::kill(-pid, SIGSTOP);
}

void SambaServer::Thaw() {
    if (const pid_t pid = ServerPid(Path(QStringLiteral("smbd.pid"))); running && suiteDir.isEmpty() && pid > 1)
        ::kill(-pid, SIGCONT);
}

QString SambaServer::Unc(const QString& relative) const {
    QString tail = relative;
    tail.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return QStringLiteral("\\\\127.0.0.1\\exam") + (tail.isEmpty() ? QString() : QLatin1Char('\\') + tail);
}

QString SambaServer::Local(const QString& relative) const {
    QString tail = relative;
    tail.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return Path(QStringLiteral("share")) + (tail.isEmpty() ? QString() : QLatin1Char('/') + tail);
}

QString SambaServer::PublicUnc(const QString& relative) const {
    QString tail = relative;
    tail.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return QStringLiteral("\\\\127.0.0.1\\public") + (tail.isEmpty() ? QString() : QLatin1Char('\\') + tail);
}

QString SambaServer::PublicLocal(const QString& relative) const {
    QString tail = relative;
    tail.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return Path(QStringLiteral("public")) + (tail.isEmpty() ? QString() : QLatin1Char('/') + tail);
}

QByteArray SambaServer::Smbclient(const QString& commands, bool* ok) const {
    QProcess client;
    // With -A the user and password come from the file, which keeps the password off the command
    // line.
    client.start(QStringLiteral("smbclient"),
                 {QStringLiteral("-A"), Path(QStringLiteral("private/credentials")), QStringLiteral("-p"),
                  QString::number(port), QStringLiteral("//127.0.0.1/exam"), QStringLiteral("-c"), commands});
    const bool finished = client.waitForFinished(60000);
    if (ok)
        *ok = finished && client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0;
    return client.readAllStandardOutput() + client.readAllStandardError();
}

std::optional<QByteArray> SambaServer::Fetch(const QString& relative) const {
    QTemporaryDir target;
    const QString local = target.filePath(QStringLiteral("fetched"));
    QString remote = relative;
    remote.replace(QLatin1Char('/'), QLatin1Char('\\'));
    bool ok = false;
    Smbclient(QStringLiteral("get \"%1\" \"%2\"").arg(remote, local), &ok);
    QFile file(local);
    // A failed get answers nullopt while an empty file answers an empty array, so a test can tell
    // the two apart.
    if (!ok || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

int SambaServer::ShareConnects() const {
    QFile log(Path(QStringLiteral("log/smbd.log")));
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    // The trailing space keeps out services whose names merely start with `exam`. The count covers
    // the whole log, so a test that wants one step's connects must compare before and after.
    return static_cast<int>(log.readAll().count("connect to service exam "));
}

bool SambaServer::LogsContain(const std::string& secret) const {
    const QByteArray needle = QByteArray::fromStdString(secret);
    // `share` is searched as well, so a secret written into a shared file counts too.
    for (const QString& folder : {QStringLiteral("log"), QStringLiteral("share")}) {
        QDirIterator files(Path(folder), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
                return true;
        }
    }
    return false;
}

void SambaServer::BecomeAnotherWorkstation() const {
    // A new object rather than a changed one, so nothing the current backend object holds is
    // carried over. The port and credentials must already be known from Start or JoinSuiteServer.
    auto own = std::make_shared<SmbFileBackend>();
    own->SetPort(port);
    own->KeepCredentials(Unc(), user, password);
    RegisterFileBackend(own);
}

SambaServer& SambaServer::Shared() {
    // Built on the first call and destroyed at program exit, where the destructor stops the server
    // unless it is borrowed.
    static SambaServer server;
    if (server.Running())
        return server;
    const QString suiteServer = qEnvironmentVariable("KAVRO_SUITE_SAMBA");
    // Joining comes first; Start runs when no suite server is named or the named one cannot be
    // joined. If both fail, the caller gets a server that is not running, and the next call tries
    // again.
    if ((!suiteServer.isEmpty() && server.JoinSuiteServer(suiteServer)) || server.Start())
        ShareBackend().SetPort(server.Port());
    return server;
}

} // namespace kavro::test
