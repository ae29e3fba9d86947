// Shares on a real Samba server of the test's own: connecting with credentials, every file operation
// through the file interface, and sharing modes that two workstations see enforced by the server.
#include "net/NetworkShares.h"

#include "files/LoadExamSettings.h"
#include "net/SmbFileBackend.h"
#include "results/Journals.h"
#include "support/DelayProxy.h"
#include "support/SambaServer.h"
#include "texts/Cp1251.h"
#include "util/CommandLine.h"
#include "util/FileBackends.h"
#include "util/Paths.h"
#include "util/WholeFileWrites.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace kavro {
namespace {

using test::SambaServer;

// Runs tests against a Samba server. The program keeps connections and credentials between calls,
// so the share is disconnected both before and after a test; a login left over would make the next
// connect answer ShareAlreadyConnected.
class ShareTest : public ::testing::Test {
protected:
    void SetUp() override {
        KAVRO_NEED_SAMBA(server);
        DisconnectNetworkShare(server.Unc());
    }
    void TearDown() override { DisconnectNetworkShare(server.Unc()); }
    void Connect() { ASSERT_EQ(ConnectNetworkShare(server.Unc(), server.User(), server.Password()), 0); }
    // Reads from the server's own disk, past the share, to show what really arrived there. The
    // placeholder keeps a file that cannot be opened apart from an empty one.
    static QByteArray LocalContent(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    SambaServer& server = SambaServer::Shared();
};

TEST_F(ShareTest, ConnectAnswersWindowsCodesAndKeepsTheCredentials) {
    const std::string& user = server.User();
    const std::string& password = server.Password();
    // The failed login must not be kept, as the next two checks show: the share is not connected
    // and its files stay out of reach.
    EXPECT_EQ(ConnectNetworkShare(server.Unc(QStringLiteral("lab")), user, "wrong" + password), ShareLogonFailure);
    EXPECT_FALSE(NetworkShareConnected(server.Unc()));
    EXPECT_FALSE(FileExists(server.Unc(QStringLiteral("Journal.fqj")))) << "no access without credentials";

    EXPECT_EQ(ConnectNetworkShare(server.Unc(QStringLiteral("lab")), user, password), ShareConnected);
    EXPECT_TRUE(NetworkShareConnected(server.Unc()));
    // The password is not looked at while the share is connected, so "anything" gets this answer
    // rather than a logon failure.
    EXPECT_EQ(ConnectNetworkShare(server.Unc(), user, "anything"), ShareAlreadyConnected) << "one share, any dir";
    // A connection belongs to the share, not to a directory: releasing it through lab releases it
    // for the root as well.
    DisconnectNetworkShare(server.Unc(QStringLiteral("lab")));
    EXPECT_FALSE(NetworkShareConnected(server.Unc()));
    EXPECT_EQ(ConnectNetworkShare(server.Unc(), user, password), ShareConnected) << "connects again after release";

    // A missing share on a host that answers is told apart from a host where nobody listens; the
    // other rows are paths that name no share at all.
    const struct {
        QString path;
        int code;
    } failing[] = {
        {QStringLiteral("\\\\"), ShareNotReachable},                                 // the default PathDbNet
        {QStringLiteral("\\\\127.0.0.1"), ShareNotReachable},                        // no share named
        {QStringLiteral("\\\\127.0.0.1\\nosuchshare"), ShareNotReachable},           // no such share
        {QStringLiteral("\\\\127.0.0.2\\exam"), ShareBadNetPath},                    // nobody listens there
        {QStringLiteral("Z:"), ShareNotReachable},                                   // a drive letter
        {QDir::tempPath() + QStringLiteral("/no-such-mount/dir"), ShareNotReachable} // a mount that is not there
    };
    for (const auto& c : failing)
        EXPECT_EQ(ConnectNetworkShare(c.path, user, password), c.code) << c.path.toStdString();
    EXPECT_EQ(ConnectNetworkShare(QDir::tempPath(), "", ""), ShareConnected) << "a reachable local path";
}

TEST_F(ShareTest, EveryFileOperationWorksOnTheShare) {
    Connect();
    // The path has Cyrillic letters, a blank and three levels, so names must survive the trip to
    // the server and MakeDirectories must create whatever levels are missing.
    const QString dir = server.Unc(QStringLiteral(u"files\\Класс 10\\report"));
    ASSERT_TRUE(MakeDirectories(dir));
    EXPECT_TRUE(QFileInfo(server.Local(QStringLiteral(u"files/Класс 10/report"))).isDir());

    const QString journal = JoinPath(dir, QStringLiteral("Journal.fqj"));
    EXPECT_FALSE(FileExists(journal));
    EXPECT_EQ(FileSizeOf(journal), -1);
    ASSERT_TRUE(EnsureFileExists(journal));
    ASSERT_TRUE(AppendLineToFile(journal, "first", WriteShareRead));
    ASSERT_TRUE(AppendLineToFile(journal, "second", WriteShareRead));
    // Each append adds CR LF: 5 + 2 bytes for the first line and 6 + 2 for the second make 15.
    EXPECT_EQ(FileSizeOf(journal), 15);
    EXPECT_EQ(ReadWholeFile(journal), "first\r\nsecond\r\n");
    {
        auto file = OpenWithRetries(journal, ReadShareRead);
        ASSERT_TRUE(file);
        // The last 8 bytes are exactly the second line. Asking for more than the file holds, as
        // below, gives all of it.
        EXPECT_EQ(file->ReadTail(8), std::optional<std::string>("second\r\n"));
        EXPECT_EQ(file->ReadTail(100), std::optional<std::string>("first\r\nsecond\r\n"));
        EXPECT_EQ(file->Size(), 15);
    }

    // Replacing a whole file goes beside it and renames over it, leaving nothing else behind.
    const QString whole = JoinPath(dir, QStringLiteral("whole.fqr"));
    // A long text goes first, so that bytes left over from it would show after the short one.
    WriteWholeFile(whole, std::string(100000, 'a'));
    WriteWholeFile(whole, "short");
    EXPECT_EQ(LocalContent(server.Local(QStringLiteral(u"files/Класс 10/report/whole.fqr"))), "short");
    EXPECT_EQ(QDir(server.Local(QStringLiteral(u"files/Класс 10/report"))).entryList(QDir::Files),
              (QStringList{QStringLiteral("Journal.fqj"), QStringLiteral("whole.fqr")}));
    {
        // Nothing is shared here, so the file has to be closed by the end of the block or the read
        // that follows is refused. WriteAll replaces the contents: the result is xy, not xyort.
        auto file = OpenFile(whole, ReadWriteShareNone);
        ASSERT_TRUE(file);
        EXPECT_TRUE(file->WriteAll("xy"));
    }
    EXPECT_EQ(ReadWholeFile(whole), "xy");
    EXPECT_FALSE(OpenFile(JoinPath(dir, QStringLiteral("missing")), ReadShareRead)) << "opening never creates";
    EXPECT_FALSE(OpenFile(server.Unc(QStringLiteral("files")), ReadShareRead)) << "a directory is no file";
    // The same missing file gives a null from OpenFile but an exception from ReadWholeFile, so
    // callers have to handle the two differently.
    EXPECT_THROW(ReadWholeFile(JoinPath(dir, QStringLiteral("missing"))), EFOpenError);

    // What the program wrote, another client reads; what it puts there, the program reads.
    EXPECT_EQ(server.Fetch(QStringLiteral(u"files/Класс 10/report/Journal.fqj")), QByteArray("first\r\nsecond\r\n"));

    const QString renamed = JoinPath(dir, QStringLiteral("renamed.fqr"));
    EXPECT_TRUE(BackendFor(whole).Rename(whole, renamed));
    EXPECT_FALSE(FileExists(whole));
    ASSERT_TRUE(FileExists(renamed));
    // Set on the server's disk, so the client meets a file that is read-only already and has to
    // delete it all the same.
    QFile::setPermissions(server.Local(QStringLiteral(u"files/Класс 10/report/renamed.fqr")), QFile::ReadOwner);
    ForceDeleteFile(renamed);
    EXPECT_FALSE(FileExists(renamed)) << "a read-only file is deleted too";
}

// Two workstations are two clients of the server, each with a session of its own.
TEST_F(ShareTest, SharingModesAreEnforcedByTheServerBetweenWorkstations) {
    Connect();
    // A backend object has credentials and a connection of its own, so this one counts as the
    // second workstation, while OpenFile below goes through the program's.
    SmbFileBackend other;
    other.SetPort(server.Port());
    other.KeepCredentials(server.Unc(), server.User(), server.Password());
    const QString path = server.Unc(QStringLiteral("modes.fqj"));
    ASSERT_TRUE(EnsureFileExists(path));

    // An open succeeds if the holder's sharing allows the wanted access and the wanted sharing
    // allows the holder's access. WriteShareRead then ReadShareRead fails on the second half: the
    // holder shares reading, but the newcomer does not put up with a writer. In the last row the
    // holder only reads and shares both, so the writer gets in.
    const struct {
        OpenMode held, wanted;
        bool opens;
    } cases[] = {
        {ReadShareRead, ReadShareRead, true},
        {ReadShareRead, WriteShareRead, false},
        {WriteShareRead, ReadShareRead, false},
        {ReadWriteShareRead, ReadShareRead, false},
        {ReadShareNone, ReadShareRead, false},
        {ReadWriteShareNone, ReadWriteShareNone, false},
        {{FileAccess::Read, FileShare::ReadWrite}, WriteShareRead, true},
    };
    for (const auto& c : cases) {
        // Declared inside the loop, so both files are closed before the next row opens the same
        // path.
        auto held = OpenFile(path, c.held);
        ASSERT_TRUE(held);
        auto wanted = other.Open(path, c.wanted, FileDisposition::OpenExisting);
        EXPECT_EQ(wanted != nullptr, c.opens)
            << static_cast<int>(c.held.Access) << static_cast<int>(c.held.Share) << " then "
            << static_cast<int>(c.wanted.Access) << static_cast<int>(c.wanted.Share);
    }
    EXPECT_TRUE(other.Open(path, ReadWriteShareNone, FileDisposition::OpenExisting)) << "free once released";
}

TEST_F(ShareTest, AWorkstationWaitsForTheJournalAnotherHoldsAndBothLinesLand) {
    Connect();
    SmbFileBackend other;
    other.SetPort(server.Port());
    other.KeepCredentials(server.Unc(), server.User(), server.Password());
    const QString journal = server.Unc(QStringLiteral("held.fqj"));
    ASSERT_TRUE(EnsureFileExists(journal));

    // The other workstation looks its subject up: it holds the journal, reads it, and appends later.
    std::unique_ptr<SharedFile> holder = other.Open(journal, ReadWriteShareRead, FileDisposition::OpenExisting);
    ASSERT_TRUE(holder);
    // The timer fires only if events are processed on this thread, and the one place for that is
    // the wait inside AppendLineToFile. A wait that merely slept would not let the holder go, and
    // the append would fail.
    QTimer::singleShot(600, [&] {
        holder->Append("theirs\r\n");
        holder.reset();
    });
    // Applies until the end of the test. The retries have to last longer than the 600 ms for which
    // the file is held.
    ScopedRetryPolicy policy({50, 50});
    EXPECT_TRUE(AppendLineToFile(journal, "ours", WriteShareRead)) << "waited through the retries";
    EXPECT_FALSE(holder) << "the append waited for the other workstation";
    // Both lines whole and in this order mean that the second append started at the new end of the
    // file, not where it ended when the wait began.
    EXPECT_EQ(server.Fetch(QStringLiteral("held.fqj")), QByteArray("theirs\r\nours\r\n"));
}

TEST_F(ShareTest, AnExamNamedByAUncPathIsFoundOnTheShare) {
    Connect();
    QFile exam(server.Local(QStringLiteral("lesson.fkv")));
    ASSERT_TRUE(exam.open(QIODevice::WriteOnly));
    exam.close();
    EXPECT_EQ(ResolveExamPath(server.Unc(QStringLiteral("lesson.fkv"))), server.Unc(QStringLiteral("lesson.fkv")));
    EXPECT_EQ(ResolveExamPath(server.Unc(QStringLiteral("other.fkv"))), QString());
}

TEST_F(ShareTest, TheSharePasswordIsInNoLogAndNoFile) {
    Connect();
    ASSERT_TRUE(EnsureFileExists(server.Unc(QStringLiteral("Journal.fqj"))));
    // Different outcomes are gone through before the log is searched: the login in Connect, an
    // attempt that is not tried because the share is connected, and a refused one. Each is an
    // occasion on which credentials could be written out.
    EXPECT_EQ(ConnectNetworkShare(server.Unc(), server.User(), "wrong"), ShareAlreadyConnected);
    DisconnectNetworkShare(server.Unc());
    EXPECT_EQ(ConnectNetworkShare(server.Unc(), server.User(), "wrong"), ShareLogonFailure);
    EXPECT_FALSE(server.LogsContain(server.Password()));
}

TEST_F(ShareTest, AShareWithoutCredentialsOpensAsTheServerAllowsButRefusedOnesNeverTurnGuest) {
    QFile exam(server.PublicLocal(QStringLiteral("Урок 1.fkv")));
    ASSERT_TRUE(exam.open(QIODevice::WriteOnly));
    exam.write("exam");
    exam.close();
    // Lies on the share that needs the account, to show that what opens the public share does not
    // open this one.
    QFile own(server.Local(QStringLiteral("own.fqj")));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.close();
    const QString lesson = server.PublicUnc(QStringLiteral("Урок 1.fkv"));

    // Nothing configured: the workstation's user (whose empty password the server refuses), then a guest.
    EXPECT_EQ(ResolveExamPath(lesson), lesson);
    EXPECT_EQ(ReadWholeFile(lesson), "exam");
    EXPECT_FALSE(FileExists(server.Unc(QStringLiteral("own.fqj")))) << "a share for its account only";
    EXPECT_EQ(ConnectNetworkShare(server.PublicUnc(), "", ""), ShareConnected);
    DisconnectNetworkShare(server.PublicUnc());

    // Credentials given and refused: no guest session stands in for them until the share is disconnected.
    EXPECT_EQ(ConnectNetworkShare(server.PublicUnc(), server.User(), "wrong"), ShareLogonFailure);
    // The same file was readable above without credentials. It is out of reach now because the
    // refused login is remembered, so a mistyped password shows instead of being covered up by
    // guest rights.
    EXPECT_FALSE(FileExists(lesson));
    EXPECT_THROW(ReadWholeFile(lesson), EFOpenError);
    EXPECT_FALSE(NetworkShareConnected(server.PublicUnc()));
    EXPECT_EQ(ConnectNetworkShare(server.PublicUnc(), server.User(), server.Password()), ShareConnected)
        << "the right password replaces the refused one";
    EXPECT_EQ(ReadWholeFile(lesson), "exam");
    DisconnectNetworkShare(server.PublicUnc());
    EXPECT_TRUE(FileExists(lesson)) << "a guest again once nothing is configured";
}

TEST_F(ShareTest, EveryCallOnAHungServerFailsWithinItsBound) {
    Connect();
    QFile made(server.Local(QStringLiteral("hung.fqj")));
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.write("line\r\n");
    made.close();
    const QString journal = server.Unc(QStringLiteral("hung.fqj"));
    // Opened before the freeze, so that calls on a file already open are tested too.
    std::unique_ptr<SharedFile> open = OpenFile(journal, ReadWriteShareRead);
    ASSERT_TRUE(open);

    server.Freeze();
    // Wakes the server however the test ends, since a failed ASSERT returns early. On a full run
    // Thaw() is called a second time here, after the call further down.
    struct Thaw {
        SambaServer& server;
        ~Thaw() { server.Thaw(); }
    } thaw{server};
    // Returns how long the call took and stores through `failed` whether it failed, so time and
    // result can be checked apart.
    const auto millisecondsOf = [](const std::function<bool()>& call, bool* failed) {
        QElapsedTimer clock;
        clock.start();
        *failed = call();
        return clock.elapsed();
    };
    bool failed = false;
    // The first call waits for libsmbclient's timeout (5 s)...
    EXPECT_LT(millisecondsOf([&] { return !open->Append("x"); }, &failed), 6500);
    EXPECT_TRUE(failed);
    // ...and every call after it fails at once while the server stays silent.
    const struct {
        const char* what;
        // True if the call failed as it should. The order matters: the rows that use `open` come
        // before the one that closes it, and connect is last because its failure drops the
        // credentials.
        std::function<bool()> fails;
    } calls[] = {
        {"size of an open file", [&] { return open->Size() < 0; }},
        {"read an open file", [&] { return !open->ReadAll(); }},
        {"close an open file", [&] { return open.reset(), true; }},
        {"open", [&] { return !OpenFile(journal, ReadShareRead); }},
        {"open with retries",
         [&] {
             // The bound of 500 ms below leaves no room for retrying, so a silent server has to be
             // told apart from a file that is merely held by someone.
             return !OpenWithRetries(journal, WriteShareRead, {101, 200});
         }},
        {"exists", [&] { return !FileExists(journal); }},
        {"size", [&] { return FileSizeOf(journal) < 0; }},
        {"list", [&] { return BackendFor(journal).ListFiles(server.Unc()).empty(); }},
        {"make directories", [&] { return !MakeDirectories(server.Unc(QStringLiteral("a\\b"))); }},
        {"append a line", [&] { return !AppendLineToFile(journal, "line", WriteShareRead); }},
        {"connected", [&] { return !NetworkShareConnected(server.Unc()); }},
        {"connect", [&] { return ConnectNetworkShare(server.Unc(), server.User(), server.Password()) != 0; }},
    };
    // Closing the file has no result to look at and answers true through the comma operator, so
    // for that row only the time counts.
    for (const auto& call : calls) {
        EXPECT_LT(millisecondsOf(call.fails, &failed), 500) << call.what;
        EXPECT_TRUE(failed) << call.what;
    }
    // Once that pause is over, a call asks the server again, and an open with retries still ends
    // within one timeout instead of retrying a server that does not answer.
    QThread::msleep(3100);
    // The bound is one timeout of 5 s and a margin of 1.5 s, too little for a second wait.
    EXPECT_LT(millisecondsOf([&] { return !OpenWithRetries(journal, WriteShareRead, {101, 200}); }, &failed), 6500);
    EXPECT_TRUE(failed);

    server.Thaw();
    // Back: connected again, as the exam does before each use (the failed connect above forgot the
    // credentials), files open again, and the file let go while the server was silent is closed, so
    // another workstation can take it.
    QThread::msleep(3100);
    EXPECT_EQ(ConnectNetworkShare(server.Unc(), server.User(), server.Password()), ShareConnected);
    auto again = OpenWithRetries(journal, ReadShareRead, {20, 200});
    ASSERT_TRUE(again);
    // Only the original line: the x whose append failed must not turn up later.
    EXPECT_EQ(again->ReadAll(), "line\r\n");
    // Closed first, because the other workstation's open below shares with nobody.
    again.reset();
    SmbFileBackend other;
    other.SetPort(server.Port());
    other.KeepCredentials(server.Unc(), server.User(), server.Password());
    EXPECT_TRUE(other.Open(journal, ReadWriteShareNone, FileDisposition::OpenExisting));
}

TEST_F(ShareTest, AServerThatStopsAnsweringCostsOneTimeoutAndIsLetGoOfBehindTheCaller) {
    QFile made(server.Local(QStringLiteral("letgo.fqj")));
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    const QString journal = server.Unc(QStringLiteral("letgo.fqj"));
    // Backends of their own, so that each can be ended while the server does not answer: one with a file
    // open, one whose connection nothing holds (which is let go of as soon as its server stays silent).
    const auto backend = [this] {
        auto made = std::make_unique<SmbFileBackend>();
        made->SetPort(server.Port());
        made->KeepCredentials(server.Unc(), server.User(), server.Password());
        return made;
    };
    auto holding = backend();
    auto idle = backend();
    std::unique_ptr<SharedFile> open = holding->Open(journal, ReadWriteShareRead, FileDisposition::OpenExisting);
    ASSERT_TRUE(open);
    // Makes the connection while the server still answers, and leaves no file open on it.
    ASSERT_TRUE(idle->Exists(journal));

    server.Freeze();
    struct Thaw {
        SambaServer& server;
        ~Thaw() { server.Thaw(); }
    } thaw{server};
    QElapsedTimer clock;
    // restart() returns the time since the last start and begins again at zero, so each bound
    // covers only the steps since the previous one.
    const auto took = [&clock] { return clock.restart(); };
    // The bound is libsmbclient's timeout (5 s); the margins are generous.
    clock.start();
    EXPECT_FALSE(open->Append("x"));
    EXPECT_LT(took(), 6500);
    open.reset();
    holding.reset();
    EXPECT_LT(took(), 500) << "a backend let go of meanwhile waits neither for its file nor for its connection";

    EXPECT_FALSE(idle->Exists(journal));
    EXPECT_LT(took(), 6500) << "telling the server that its connection goes is not waited for";
    // While its connection is let go of (another timeout), calls on the server fail at once.
    EXPECT_FALSE(idle->Exists(journal));
    // These calls and the one before them share a single bound of 500 ms, so not even one of them
    // may run into the timeout.
    EXPECT_TRUE(idle->ListFiles(server.Unc()).empty());
    EXPECT_NE(idle->CheckShare(server.Unc(), server.User(), server.Password()), 0);
    idle->ForgetCredentials(server.Unc());
    // Kept again after being dropped, because the connection made once the server is back needs
    // them.
    idle->KeepCredentials(server.Unc(), server.User(), server.Password());
    EXPECT_LT(took(), 500);

    server.Thaw();
    // Back: once the pause after its release is over, the server is asked again on a new connection.
    QElapsedTimer awake;
    awake.start();
    // Polls, since the moment the release ends is not known here. The loop gives up after 15 s,
    // and the check after it then reports the failure.
    while (!idle->Exists(journal) && awake.elapsed() < 15000)
        QThread::msleep(100);
    EXPECT_TRUE(idle->Exists(journal));
}

TEST_F(ShareTest, AnOpenTheServerCarriesOutAfterItsCallerGaveUpHoldsNoFileAgainstOthers) {
    // A file held open keeps the connection from being let go of in the usual way; the server then stops
    // answering just as a journal's open reaches it, and carries the open out when it wakes up.
    for (const char* name : {"held.fqj", "late.fqj"}) {
        QFile made(server.Local(QString::fromLatin1(name)));
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    // Stands between this backend and the server, so that the link can be stalled at a chosen
    // point while the server itself runs on.
    test::DelayProxy link(server.Port(), 0);
    SmbFileBackend backend;
    backend.SetPort(link.Port());
    backend.SetTimeout(400);
    backend.KeepCredentials(server.Unc(), server.User(), server.Password());
    std::unique_ptr<SharedFile> held =
        backend.Open(server.Unc(QStringLiteral("held.fqj")), ReadShareRead, FileDisposition::OpenExisting);
    ASSERT_TRUE(held);
    // The count so far is the limit, so everything up to the first open has passed and the next
    // open is what gets stuck.
    link.StallAfter(link.RoundTrips());
    const QString late = server.Unc(QStringLiteral("late.fqj"));
    EXPECT_FALSE(backend.Open(late, WriteShareRead, FileDisposition::OpenExisting));
    // What was stuck moves on now, although the caller has already been told that its open failed.
    link.Release();
    QThread::msleep(300); // the server carries out what it was sent meanwhile
    // Another workstation appends to that journal as always.
    SmbFileBackend other;
    other.SetPort(server.Port());
    other.KeepCredentials(server.Unc(), server.User(), server.Password());
    // WriteShareRead bears no second writer. If the late open, which asked for the same mode, were
    // still in force, this one would be refused.
    std::unique_ptr<SharedFile> appending = other.Open(late, WriteShareRead, FileDisposition::OpenExisting);
    ASSERT_TRUE(appending) << "the journal is held by an open nobody asked for any more";
    EXPECT_TRUE(appending->Append("line\r\n"));
}

TEST_F(ShareTest, AConnectionTheServerClosedIsReplacedAtOnce) {
    Connect();
    QFile made(server.Local(QStringLiteral("restart.fqj")));
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    const QString journal = server.Unc(QStringLiteral("restart.fqj"));
    // Builds the connection that the restart then cuts; without it the next call would simply make
    // a first one.
    ASSERT_TRUE(FileExists(journal));
    // A restarted server (or one that ends idle sessions) has closed the connection kept for the share.
    server.Stop();
    ASSERT_TRUE(server.Start());
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(FileExists(journal));
    EXPECT_EQ(ReadWholeFile(journal), "");
    // Well below the 5 s timeout, so the dead connection has to be noticed by its being closed,
    // not by waiting for an answer.
    EXPECT_LT(clock.elapsed(), 2000) << "no timeout waited for";
}

TEST(SmbClientLibrary, WhenItCannotBeLoadedSharePathsFailAndSayWhy) {
    // A message handler is a plain function pointer, so the lambda can capture nothing and writes
    // to this static instead. It outlives the test, hence the clear() for a repeated run.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { warnings << message; });
    SmbFileBackend missing(QStringLiteral("libsmbclient-not-installed.so.0"));
    const QString path = QStringLiteral("\\\\server\\share\\Journal.fqj");
    // From here on each operation has to show the missing library by its usual sign of failure:
    // null, false, -1, an empty list or a code other than 0.
    EXPECT_FALSE(missing.Open(path, ReadShareRead, FileDisposition::OpenExisting));
    EXPECT_FALSE(missing.Exists(path));
    EXPECT_EQ(missing.SizeOf(path), -1);
    EXPECT_FALSE(missing.MakeDirectories(QStringLiteral("\\\\server\\share\\report")));
    EXPECT_TRUE(missing.ListFiles(QStringLiteral("\\\\server\\share")).empty());
    EXPECT_NE(missing.CheckShare(path, "user", "password"), 0);
    // Put back before the ASSERT, which could return early and leave the handler installed.
    qInstallMessageHandler(previous);
    // Six calls were made, so a single warning means that the failed load is remembered.
    ASSERT_EQ(warnings.size(), 1) << "said once";
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("Network shares are unavailable")));
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("libsmbclient-not-installed.so.0")));
}

// The decisions of the journal directory, against a share that answers as told (a local directory).
// The program's own share layer, as the workstation's services hand it to ResolveJournalDir.
class ProgramShares : public ShareService {
public:
    // The kavro:: prefix is needed: inside the class the bare name means this very method, which
    // would call itself without end.
    int ConnectNetworkShare(const QString& path, const std::string& user, const std::string& password) override {
        return kavro::ConnectNetworkShare(path, user, password);
    }
    void DisconnectNetworkShare(const QString& path) override { kavro::DisconnectNetworkShare(path); }
    bool NetworkShareConnected(const QString& path) override { return kavro::NetworkShareConnected(path); }
};

TEST_F(ShareTest, AReadOnlyShareIsGivenUpForTheProgramDirectoryAndAWritableOneKeepsNoTestFile) {
    // The journal is there and can be read, so the share looks usable until something is written;
    // only that shows it to be read-only.
    QFile journal(server.PublicLocal(QStringLiteral("Journal.fqj")));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.close();
    ASSERT_TRUE(QDir().mkpath(server.Local(QStringLiteral("writable"))));
    const struct {
        const char* what;
        QString share;
        bool fallback;
        // nullopt means no directory at all, the answer when the share fails and no fallback is
        // allowed.
        std::optional<QString> where;
    } cases[] = {
        {"read-only, falls back", server.PublicUnc(), true, QStringLiteral("/prog/")},
        {"read-only, stops", server.PublicUnc(), false, std::nullopt},
        {"writable", server.Unc(QStringLiteral("writable")), false, server.Unc(QStringLiteral("writable"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExamSettings settings;
        settings.JournalOnShare = true;
        settings.StayConnected = true;
        settings.LocalFallback = c.fallback;
        settings.SharePath = ToCp1251(c.share);
        settings.ShareUser = server.User();
        settings.SharePassword = server.Password();
        ProgramShares shares;
        EXPECT_EQ(ResolveJournalDir(settings, QStringLiteral("/prog/"), shares), c.where);
        // Makes the next row start without a connection although StayConnected is set; the first
        // two rows use the same share.
        DisconnectNetworkShare(c.share);
    }
    // Hidden files are listed too, so a test file with a leading dot would also be found.
    EXPECT_TRUE(QDir(server.Local(QStringLiteral("writable"))).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << "the test file is removed again";
}

// Plays the share layer with answers set by the test. The paths are local directories, so
// ResolveJournalDir does real file checks while no server is needed.
class FakeShares : public ShareService {
public:
    int ConnectNetworkShare(const QString& path, const std::string& user, const std::string& password) override {
        ++connects;
        EXPECT_EQ(path, expectedPath);
        EXPECT_EQ(user, "teacher");
        EXPECT_EQ(password, "secret");
        // Creates the journal during the connect, whatever the answer is: a share can be usable
        // although connecting reported a failure.
        if (journalAppears)
            QFile(JoinPath(path, QStringLiteral("Journal.fqj"))).open(QIODevice::WriteOnly);
        return answer;
    }
    void DisconnectNetworkShare(const QString&) override {}
    bool NetworkShareConnected(const QString&) override { return connected; }

    QString expectedPath;
    int answer = ShareNotReachable;
    bool connected = false;
    bool journalAppears = false;
    // Tells a share found without connecting from one that needed it, which the returned directory
    // alone does not show.
    int connects = 0;
};

TEST(ResolveJournalDirTest, ShareConnectedFoundOrGivenUpAsTheExamSays) {
    QTemporaryDir share;
    const QString journal = share.filePath(QStringLiteral("Journal.fqj"));
    enum Where { Program, Share, Stop };
    // With StayConnected a live connection is enough, as in "stays connected"; without it,
    // "connected at each use" connects although a connection exists. A reachable journal saves the
    // connect. After a connect, 0 and 85 lead to the share, and so does a failure if the journal
    // can be seen by then. What is left is the fallback or the stop.
    const struct {
        const char* what;
        bool onShare, stayConnected, connected, journalThere, journalAppears, fallback;
        int answer;
        Where where;
        int connects;
    } cases[] = {
        {"no share", false, true, false, false, false, true, 0, Program, 0},
        {"stays connected", true, true, true, false, false, false, 67, Share, 0},
        {"released, journal reachable", true, true, false, true, false, false, 67, Share, 0},
        {"released, connected again", true, true, false, false, false, false, 0, Share, 1},
        {"connected at each use", true, false, true, false, false, false, 0, Share, 1},
        {"already connected", true, false, false, false, false, false, 85, Share, 1},
        {"journal found first", true, false, false, true, false, false, 67, Share, 0},
        {"journal after a failed connect", true, false, false, false, true, false, 1326, Share, 1},
        {"falls back", true, false, false, false, false, true, 53, Program, 1},
        {"stops", true, true, false, false, false, false, 53, Stop, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All rows use one directory, and an earlier one may have left a journal in it.
        QFile::remove(journal);
        if (c.journalThere)
            QFile(journal).open(QIODevice::WriteOnly);
        ExamSettings settings;
        settings.JournalOnShare = c.onShare;
        settings.StayConnected = c.stayConnected;
        settings.LocalFallback = c.fallback;
        settings.SharePath = share.path().toStdString();
        settings.ShareUser = "teacher";
        settings.SharePassword = "secret";
        FakeShares fake;
        fake.expectedPath = share.path();
        fake.answer = c.answer;
        fake.connected = c.connected;
        fake.journalAppears = c.journalAppears;
        const std::optional<QString> dir = ResolveJournalDir(settings, QStringLiteral("/prog/"), fake);
        EXPECT_EQ(dir, c.where == Stop      ? std::nullopt
                       : c.where == Program ? std::optional<QString>(QStringLiteral("/prog/"))
                                            : std::optional<QString>(share.path()));
        EXPECT_EQ(fake.connects, c.connects);
        // ResolveJournalDir changes the settings it is given: after "falls back" JournalOnShare is
        // false, so the settings no longer point to the share; after "stops" it is still true.
        EXPECT_EQ(settings.JournalOnShare, c.onShare && c.where != Program) << "switched off by the fallback only";
    }
}

TEST(ResolveJournalDirTest, ADirectoryThatRefusesNewFilesIsGivenUpAsAnUnreachableShare) {
    QTemporaryDir root;
    // A path that exists but is no directory, so creating a file beneath it fails.
    const QString file = root.filePath(QStringLiteral("journals"));
    ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
    const QString usable = root.filePath(QStringLiteral("usable"));
    ASSERT_TRUE(QDir().mkpath(usable));
    ASSERT_TRUE(QFile(JoinPath(usable, QStringLiteral("Journal.fqj"))).open(QIODevice::WriteOnly));
    const struct {
        const char* what;
        QString path;
        bool fallback;
        std::optional<QString> where;
    } cases[] = {
        {"a regular file, falls back", file, true, QStringLiteral("/prog/")},
        {"a regular file, stops", file, false, std::nullopt},
        {"a directory that takes files", usable, false, usable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExamSettings settings;
        settings.JournalOnShare = true;
        settings.StayConnected = true;
        settings.LocalFallback = c.fallback;
        settings.SharePath = c.path.toStdString();
        settings.ShareUser = "teacher";
        settings.SharePassword = "secret";
        FakeShares fake;
        fake.expectedPath = c.path;
        fake.answer = ShareAlreadyConnected;
        // The connection looks fine in every row, so only the attempt to create a file can tell
        // the rows apart.
        fake.connected = true;
        EXPECT_EQ(ResolveJournalDir(settings, QStringLiteral("/prog/"), fake), c.where);
    }
    EXPECT_EQ(QDir(usable).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Journal.fqj")})
        << "the test file is removed again";
}

} // namespace
} // namespace kavro
