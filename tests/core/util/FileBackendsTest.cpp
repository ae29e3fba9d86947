// The file layer on both of its backends: every case of the table runs on a local directory and on a
// directory of the tests' own Samba server, in folders and files named with Cyrillic letters and blanks.
#include "util/FileBackends.h"
#include "files/LoadExamSettings.h"
#include "net/NetworkShares.h"
#include "texts/Cp1251.h"
#include "util/KavroError.h"
#include "util/Paths.h"
#include "util/WholeFileWrites.h"

#include "support/ChildProcess.h"
#include "support/FileLimit.h"
#include "support/SambaServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <set>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <functional>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

using namespace kavro;

namespace {

// The parameter of the suite: each TEST_P below runs once for each value.
enum class Where { Local, Share };

// A directory of its own for each case, reached through the file layer (PathOf) and directly (Content).
class FileLayerTest : public ::testing::TestWithParam<Where> {
protected:
    void SetUp() override {
        // Named with the process too: the suite's Samba server is every share test's at once.
        static int serial = 0;
        const QString folder =
            QStringLiteral("Каталог теста %1 %2").arg(QCoreApplication::applicationPid()).arg(++serial);
        if (OnShare()) {
            KAVRO_NEED_SAMBA(server());
            DisconnectNetworkShare(server().Unc());
            ASSERT_EQ(ConnectNetworkShare(server().Unc(), server().User(), server().Password()), ShareConnected);
            root = server().Unc(folder);
            local = server().Local(folder);
        } else {
            root = local = scratch.filePath(folder);
        }
        ASSERT_TRUE(QDir().mkpath(local));
    }
    void TearDown() override {
        if (OnShare()) {
            DisconnectNetworkShare(server().Unc());
            // Empty when the server could not start: an empty path would be the working directory.
            if (!local.isEmpty())
                QDir(local).removeRecursively();
        }
    }

    static test::SambaServer& server() { return test::SambaServer::Shared(); }
    bool OnShare() const { return GetParam() == Where::Share; }

    QString PathOf(const char* name) const { return JoinPath(root, QString::fromUtf8(name)); }
    QString LocalOf(const char* name) const { return local + QLatin1Char('/') + QString::fromUtf8(name); }

    // Writes directly, past the layer, and returns the path for use through the layer. The QFile
    // closes on return, so no handle of its own can disturb the locking checks.
    QString Make(const char* name, const QByteArray& content = {}) const {
        QFile file(LocalOf(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return PathOf(name);
    }
    // The marker text keeps a missing file apart from an empty one. Cases also call this while the
    // layer still holds the file open.
    QByteArray Content(const char* name) const {
        QFile file(LocalOf(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Hidden files are included so that leftover temporaries are seen. The fixed order lets cases
    // compare complete lists.
    QStringList LocalFiles() const { return QDir(local).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir scratch;
    QString root;  // through the file layer
    QString local; // the same directory on this machine
    ScopedRetryPolicy quick{{3, 10}};
};

// Becomes the last part of the test name; GoogleTest accepts only letters, digits and underscores
// here.
std::string CaseName(const ::testing::TestParamInfo<Where>& info) {
    return info.param == Where::Local ? "Local" : "Share";
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, FileLayerTest, ::testing::Values(Where::Local, Where::Share), CaseName);

// Two opens can live together only if each one's access is covered by what the other shares. A
// reader sharing read and write admits a writer that shares reading; a reader sharing only reading
// refuses the same writer.
TEST_P(FileLayerTest, SharingModesExcludeEachOtherWhileTheFirstOpenLives) {
    struct Case {
        const char* label;
        OpenMode first, second;
        bool together;
    };
    const Case cases[] = {
        {"two readers that share reading", ReadShareRead, ReadShareRead, true},
        {"reader sharing read+write, reader", {FileAccess::Read, FileShare::ReadWrite}, ReadShareRead, true},
        {"reader sharing read+write, then writer", ReadShareReadWrite, WriteShareRead, true},
        {"writer, then reader sharing read+write", WriteShareRead, ReadShareReadWrite, true},
        {"subject lookup, then reader sharing read+write", ReadWriteShareRead, ReadShareReadWrite, true},
        {"reader, then writer", ReadShareRead, WriteShareRead, false},
        {"writer, then reader", WriteShareRead, ReadShareRead, false},
        {"reader that shares nothing, reader", ReadShareNone, ReadShareRead, false},
        {"reader, then reader that shares nothing", ReadShareRead, ReadShareNone, false},
        {"read-write, read-write", ReadWriteShareRead, ReadWriteShareRead, false},
    };
    const QString path = Make("Журнал общий.fqj", "x");
    for (const auto& c : cases) {
        auto first = OpenFile(path, c.first);
        ASSERT_TRUE(first) << c.label;
        // The second handle is a temporary and closes at the end of this statement, so it cannot
        // block the open that follows the reset.
        EXPECT_EQ(OpenFile(path, c.second) != nullptr, c.together) << c.label;
        first.reset();
        // The same mode must succeed with the file free, which proves that an earlier refusal came
        // from the first handle and not from the path or the mode.
        EXPECT_TRUE(OpenFile(path, c.second)) << c.label << ": still held after the first open ended";
    }
}

TEST_P(FileLayerTest, OpeningAnExistingFileNeverCreatesIt) {
    const QString path = PathOf("Нет такого.fqj");
    EXPECT_FALSE(OpenFile(path, WriteShareRead));
    EXPECT_FALSE(OpenWithRetries(path, ReadWriteShareNone));
    EXPECT_FALSE(FileExists(path));
    EXPECT_EQ(Content("Нет такого.fqj"), "<missing>");

    // Kept in a variable, because the last check needs the creating handle to be alive still.
    auto created = OpenOrCreateWithRetries(path, WriteShareRead);
    ASSERT_TRUE(created);
    EXPECT_EQ(Content("Нет такого.fqj"), "");
    // The file exists by now, so this is an ordinary open, and it is refused because a reader that
    // shares only reading does not admit the writer.
    EXPECT_FALSE(OpenOrCreate(path, ReadShareRead)) << "a created file is locked like an opened one";
}

TEST_P(FileLayerTest, DirectoriesAreNoFiles) {
    ASSERT_TRUE(MakeDirectories(PathOf("Папка")));
    for (const QString& directory : {root, PathOf("Папка")}) {
        EXPECT_FALSE(OpenFile(directory, ReadShareRead));
        EXPECT_FALSE(FileExists(directory));
        // The same answer as for a missing file, so callers need no separate test for directories.
        EXPECT_EQ(FileSizeOf(directory), -1);
    }
}

TEST_P(FileLayerTest, ReadWriteAndAppendWorkOnTheWholeFile) {
    const QString path = Make("Журнал 1.fqj", "first line\r\n");
    {
        auto file = OpenWithRetries(path, WriteShareRead);
        ASSERT_TRUE(file);
        EXPECT_TRUE(file->Append("second\r\n"));
        EXPECT_TRUE(file->Append("third\r\n"));
        // 12 bytes for the first line, 8 for the second and 7 for the third, line ends included.
        EXPECT_EQ(file->Size(), 27);
    }
    EXPECT_EQ(Content("Журнал 1.fqj"), "first line\r\nsecond\r\nthird\r\n");
    {
        auto file = OpenWithRetries(path, ReadWriteShareNone);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->ReadAll(), "first line\r\nsecond\r\nthird\r\n");
        EXPECT_EQ(file->ReadTail(7), "third\r\n");
        // The new content is shorter than the old 27 bytes, so the file must be cut as well as
        // overwritten, or the old end would follow "short".
        EXPECT_TRUE(file->WriteAll("short"));
        EXPECT_EQ(file->ReadAll(), "short");
        // Goes to the end of the file wherever the read before it left the position.
        EXPECT_TRUE(file->Append("+"));
    }
    EXPECT_EQ(Content("Журнал 1.fqj"), "short+");
}

TEST_P(FileLayerTest, EmptyingAFileWaitsForItsLock) {
    const QString path = Make("held.fqj", "keep me");
    auto holder = OpenFile(path, WriteShareRead);
    ASSERT_TRUE(holder);
    // The lock has to be won before the file is cut. Emptying it as part of the open would destroy
    // "keep me" even though the open is refused.
    EXPECT_FALSE(OpenFile(path, WriteShareNone, FileDisposition::CreateAlways));
    EXPECT_EQ(Content("held.fqj"), "keep me");
    holder.reset();
    EXPECT_TRUE(OpenFile(path, WriteShareNone, FileDisposition::CreateAlways));
    EXPECT_EQ(Content("held.fqj"), "");
}

TEST_P(FileLayerTest, SizeExistenceAndDeletion) {
    // -1 stands for "no such file", which leaves 0 for a file that is there but empty.
    EXPECT_EQ(FileSizeOf(PathOf("missing")), -1);
    EXPECT_EQ(FileSizeOf(Make("пустой")), 0);
    const QString five = Make("пять байт", "12345");
    auto holder = OpenFile(five, ReadWriteShareNone);
    EXPECT_EQ(FileSizeOf(five), 5) << "the size is read while another open holds the file";
    holder.reset();

    const QString readOnly = Make("только чтение", "x");
    // Takes away the write permission; the forced deletion has to cope with that.
    QFile::setPermissions(LocalOf("только чтение"), QFileDevice::ReadOwner);
    ForceDeleteFile(readOnly);
    EXPECT_FALSE(QFile::exists(LocalOf("только чтение")));
    // Neither a missing path nor a directory is an error here: the first call does nothing, and
    // the second leaves the directory standing.
    ForceDeleteFile(PathOf("missing"));
    ForceDeleteFile(root);
    EXPECT_TRUE(QDir(local).exists());

    const QString nested = JoinPath(JoinPath(PathOf("Отчёты"), QStringLiteral("a b")), QStringLiteral("в"));
    EXPECT_TRUE(MakeDirectories(nested));
    EXPECT_TRUE(QDir(LocalOf("Отчёты/a b/в")).exists());
    // Directories that already exist count as success; a path component that is a file does not.
    EXPECT_TRUE(MakeDirectories(nested));
    EXPECT_FALSE(MakeDirectories(JoinPath(five, QStringLiteral("below-a-file"))));
}

TEST_P(FileLayerTest, EnsureFileExistsCreatesOnlyWhenMissing) {
    const QString existing = Make("JTema.fqj", "1@a.fkv@A@3@5\r\n");
    // The existing file is held by a writer at this moment, so the call has to recognise it
    // without emptying it or failing on the lock.
    auto holder = OpenFile(existing, ReadWriteShareRead);
    EXPECT_TRUE(EnsureFileExists(existing));
    EXPECT_EQ(Content("JTema.fqj"), "1@a.fkv@A@3@5\r\n");
    EXPECT_TRUE(EnsureFileExists(PathOf("Journal.fqj")));
    EXPECT_EQ(Content("Journal.fqj"), "");
    // Only the file is created, not the directory above it.
    EXPECT_FALSE(EnsureFileExists(JoinPath(PathOf("no-such-dir"), QStringLiteral("JSpisok.fqj"))));
}

TEST_P(FileLayerTest, WholeFileReadAndReplace) {
    const QString path = PathOf("Отчёт 1.fqr");
    try {
        ReadWholeFile(path);
        // Reached only if nothing was thrown, which would otherwise let the case pass without
        // checking the message.
        ADD_FAILURE() << "read a missing file";
    } catch (const EFOpenError& error) {
        EXPECT_EQ(error.what(), "Cannot open file " + ToCp1251(path));
    }

    // The explicit length is needed: built from the literal alone, the string would end at the
    // zero byte after "one".
    WriteWholeFile(path, std::string("one\0two", 7));
    EXPECT_EQ(ReadWholeFile(path), std::string("one\0two", 7));
    // A long content followed by one byte shows that nothing of the old file survives behind the
    // new one.
    WriteWholeFile(path, std::string(100000, 'a'));
    WriteWholeFile(path, "2");
    EXPECT_EQ(ReadWholeFile(path), "2");
    EXPECT_EQ(Content("Отчёт 1.fqr"), "2");
    EXPECT_EQ(LocalFiles(), QStringList{QStringLiteral("Отчёт 1.fqr")}) << "no temporary file is left behind";
}

TEST_P(FileLayerTest, WholeFileReplaceFailsCleanly) {
    const QString held = Make("kavro.pwl", "register");
    // An exclusive handle stands in for another user of the file. The replacement must fail with
    // the old content intact and leave no temporary behind.
    auto holder = OpenFile(held, ReadWriteShareNone);
    EXPECT_THROW(WriteWholeFile(held, "other"), EFCreateError);
    holder.reset();
    EXPECT_EQ(Content("kavro.pwl"), "register");

    EXPECT_THROW(WriteWholeFile(JoinPath(PathOf("no-such-dir"), QStringLiteral("x.fqr")), "x"), EFCreateError);
    EXPECT_FALSE(QDir(LocalOf("no-such-dir")).exists());
    EXPECT_EQ(LocalFiles(), QStringList{QStringLiteral("kavro.pwl")});
}

TEST_P(FileLayerTest, ANewFileNeverReplacesAnother) {
    const QString path = PathOf("3_050306 Иванов 1.fqr");
    EXPECT_EQ(WriteNewFile(path, "report"), NewFile::Written);
    EXPECT_EQ(Content("3_050306 Иванов 1.fqr"), "report");
    // A taken name is reported as a result of its own, and the report already there stays
    // unchanged.
    EXPECT_EQ(WriteNewFile(path, "another"), NewFile::NameTaken);
    EXPECT_EQ(Content("3_050306 Иванов 1.fqr"), "report");
    EXPECT_EQ(LocalFiles(), QStringList{QStringLiteral("3_050306 Иванов 1.fqr")});
}

TEST_P(FileLayerTest, ListingNamesTheFilesWholeAndNoDirectories) {
    Make("Журнал.fqj", "x");
    Make("a b c.fqr");
    Make("~kv-host-1-2.tmp");
    Make("1");
    ASSERT_TRUE(QDir(local).mkdir(QStringLiteral("Подкаталог")));
    // The order of a listing is not promised, so it is sorted before comparing. Sorting goes by
    // character code, which puts 1 before a, a before the tilde and Cyrillic last.
    std::vector<QString> names = BackendFor(root).ListFiles(root);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("1"), QStringLiteral("a b c.fqr"),
                                           QStringLiteral("~kv-host-1-2.tmp"), QStringLiteral("Журнал.fqj")}));
    // An empty directory and a missing one give the same empty list.
    EXPECT_EQ(BackendFor(root).ListFiles(PathOf("Подкаталог")), std::vector<QString>{});
    EXPECT_EQ(BackendFor(root).ListFiles(PathOf("нет такого")), std::vector<QString>{});
}

TEST_P(FileLayerTest, OpenWithRetriesGivesUpAfterItsAttempts) {
    const QString path = Make("held.fqj");
    auto holder = OpenFile(path, ReadWriteShareNone);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(OpenWithRetries(path, ReadShareRead, {5, 30}));
    // 4 * 30 = 120 ms at least, since no pause follows the last attempt. The upper bound is
    // generous so that a busy machine does not fail the case.
    EXPECT_GE(clock.elapsed(), 4 * 30) << "four pauses between five attempts";
    EXPECT_LT(clock.elapsed(), 2000);
}

TEST_P(FileLayerTest, TemporariesOfDeadWritersAreRemovedAndThoseOfLiveOnesKept) {
    // Stays open through the first cleanup; the open handle is what marks this temporary as still
    // in use.
    TemporaryFile alive = CreateTemporaryFile(root);
    ASSERT_TRUE(alive.File);
    // A writer killed while it wrote: its file is there, its lock (or its connection) gone with it.
    const pid_t child = fork();
    if (child == 0) {
        // The child starts as a copy of the parent. On the share it becomes another workstation
        // before it opens anything, so that its file is not tied to the parent, which lives on.
        if (OnShare())
            server().BecomeAnotherWorkstation();
        TemporaryFile mine = CreateTemporaryFile(root);
        if (mine.File)
            mine.File->WriteAll("half");
        // SIGKILL cannot be caught: no destructor runs to delete the temporary, and the child
        // never goes on into the rest of the case.
        std::raise(SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    Make("report.fqr", "kept");
    // The live temporary, the dead child's one and the report. Without this count the cleanup
    // could pass by having nothing to remove.
    ASSERT_EQ(LocalFiles().size(), 3);

    // The name after the last separator of either kind, as share paths use backslashes and local
    // ones slashes. A separator that does not occur gives -1 and loses to the other.
    const QString aliveName = alive.Path.mid(
        std::max(alive.Path.lastIndexOf(QLatin1Char('/')), alive.Path.lastIndexOf(QLatin1Char('\\'))) + 1);
    // Listed in the order LocalFiles returns, so this relies on the temporary's name sorting after
    // report.fqr.
    const QStringList expected{QStringLiteral("report.fqr"), aliveName};
    // The server closes a dead client's files once it sees its connection end, a moment after the kill.
    QElapsedTimer clock;
    clock.start();
    // Cleans up again in each round, because a temporary that the server still holds for the dead
    // client is skipped. After five seconds the loop gives up and the comparison below reports
    // what is left.
    for (RemoveStaleTemporaries(root); LocalFiles() != expected && clock.elapsed() < 5000; RemoveStaleTemporaries(root))
        QThread::msleep(50);
    EXPECT_EQ(LocalFiles(), expected);
    // With its handle gone, the formerly live temporary is stale too and must go, while the report
    // stays.
    alive.File.reset();
    RemoveStaleTemporaries(root);
    EXPECT_EQ(LocalFiles(), QStringList{QStringLiteral("report.fqr")});
}

namespace {

// Local paths only: what the operating system's own files do.
class FileBackendsTest : public ::testing::Test {
protected:
    // Takes the names as Latin-1, so names for this fixture have to stay within that character
    // set.
    QString PathOf(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    QString Make(const char* name, const QByteArray& content = {}) const {
        QFile file(PathOf(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    }

    // Expects a complete path, unlike the helper of the same name in the other fixture, which
    // takes a bare file name.
    static QByteArray Content(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir dir;
    ScopedRetryPolicy quick{{3, 10}};
};

} // namespace

TEST_F(FileBackendsTest, WindowsWrittenPathsUseBackslashesAsSeparators) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    Make("sub/pic.bmp", "BM");
    EXPECT_EQ(ReadWholeFile(dir.path() + QStringLiteral("\\sub\\pic.bmp")), "BM");
}

TEST_F(FileBackendsTest, WholeFileReplaceInAReadOnlyDirectoryKeepsTheOldFile) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("locked")));
    const QString inside = Make("locked/old.fqr", "old");
    QFile::setPermissions(PathOf("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Root writes into any directory: the writes run as a user whom the permissions stop.
    const int failed = test::InChildWithoutPrivileges(QFile::encodeName(dir.path()).toStdString(), [&] {
        int refused = 0;
        for (const auto& [path, bit] : {std::pair{inside, 1}, std::pair{PathOf("locked/new.fqr"), 2}}) {
            try {
                WriteWholeFile(path, "new");
            } catch (const EFCreateError&) {
                refused |= bit;
            } catch (...) {
                refused |= 4;
            }
        }
        return refused;
    });
    EXPECT_EQ(failed, 3) << "bit 1: the replacement refused, 2: the new file refused, 4: another error";
    EXPECT_EQ(Content(inside), "old");
    EXPECT_EQ(QDir(PathOf("locked")).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old.fqr")})
        << "no temporary left";
    QFile::setPermissions(PathOf("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(FileBackendsTest, OpenWithRetriesRunsEventsWhileItWaits) {
    const QString path = Make("held.fqj");
    auto holder = OpenFile(path, ReadWriteShareNone);
    // Released by a timer of this program: only a wait that lets events run can see it go.
    QTimer::singleShot(100, [&] { holder.reset(); });
    // Up to 49 pauses of 20 ms give 980 ms, well beyond the 100 ms of the timer. If the wait
    // blocked events, the holder would keep its lock until the attempts ran out.
    EXPECT_TRUE(OpenWithRetries(path, WriteShareRead, {50, 20}));
    EXPECT_FALSE(holder);
}

TEST_F(FileBackendsTest, OpenWithRetriesSucceedsOnceAnotherProgramLetsGo) {
    const QString path = Make("Journal.fqj");
    QProcess other;
    // The lock is taken by a separate program and held for about a second, so the layer has to
    // respect flock locks that it did not set itself.
    other.start(QStringLiteral("flock"),
                {QStringLiteral("--exclusive"), path, QStringLiteral("-c"), QStringLiteral("echo held; sleep 1")});
    ASSERT_TRUE(other.waitForStarted(5000)) << "flock (util-linux) is needed";
    // "held" is printed only after flock has the lock. Going on at process start alone could let
    // the open below win the race.
    ASSERT_TRUE(other.waitForReadyRead(5000));
    ASSERT_FALSE(OpenFile(path, ReadShareRead));

    QElapsedTimer clock;
    clock.start();
    auto file = OpenWithRetries(path, WriteShareRead, {101, 200});
    EXPECT_TRUE(file);
    // The lock lasts about a second, so an earlier success would mean it had been ignored. The
    // bound lies well below that second, as some of it has passed before the clock starts.
    EXPECT_GE(clock.elapsed(), 400);
    EXPECT_LT(clock.elapsed(), 5000);
    other.waitForFinished(5000);
}

// Holds only if earlier cases took their share backends away again, because registration is not
// bound to a fixture.
TEST_F(FileBackendsTest, SharePathsFailWhileNoShareBackendIsRegistered) {
    const QString share = QStringLiteral("\\\\server\\share\\Journal.fqj");
    // One attempt without a pause. The answers are those for a missing file, and the whole-file
    // helpers throw their usual exceptions.
    EXPECT_FALSE(OpenWithRetries(share, ReadShareRead, {1, 0}));
    EXPECT_FALSE(OpenOrCreate(share, WriteShareRead));
    EXPECT_FALSE(FileExists(share));
    EXPECT_EQ(FileSizeOf(share), -1);
    EXPECT_FALSE(MakeDirectories(QStringLiteral("\\\\server\\share\\report")));
    EXPECT_THROW(ReadWholeFile(share), EFOpenError);
    EXPECT_THROW(WriteWholeFile(share, "x"), EFCreateError);
}

namespace {

// A share backend held in memory: shows that a backend plugs in under the helpers without touching them.
class MemoryShare final : public FileBackend {
public:
    // Keeps the path and a reference to the share, not the bytes, so changes show at once in other
    // handles. A handle must not outlive its share. Access goes through the map's [] operator,
    // which would bring back a removed path as an empty file.
    class File final : public SharedFile {
    public:
        File(MemoryShare& share, QString path) : share(share), path(std::move(path)) {}
        std::optional<std::string> ReadAll() override { return share.files[path]; }
        bool WriteAll(std::string_view bytes) override {
            share.files[path] = std::string(bytes);
            return true;
        }
        bool Append(std::string_view bytes) override {
            share.files[path] += bytes;
            return true;
        }
        std::int64_t Size() override { return static_cast<std::int64_t>(share.files[path].size()); }
        bool Sync() override { return true; }

    private:
        MemoryShare& share;
        QString path;
    };

    bool Handles(const QString& path) const override { return IsUncPath(path); }
    std::unique_ptr<SharedFile> Open(const QString& path, OpenMode, FileDisposition disposition) override {
        ++opens;
        if (held.count(path))
            return nullptr; // another workstation has it
        const bool present = files.count(path) != 0;
        if ((disposition == FileDisposition::OpenExisting && !present) ||
            (disposition == FileDisposition::CreateNew && present))
            return nullptr;
        if (disposition == FileDisposition::CreateAlways || !present)
            files[path].clear();
        return std::make_unique<File>(*this, path);
    }
    bool Exists(const QString& path) override { return files.count(path) != 0; }
    std::int64_t SizeOf(const QString& path) override { return Exists(path) ? std::int64_t(files[path].size()) : -1; }
    bool MakeDirectories(const QString&) override { return true; }
    bool Remove(const QString& path) override { return files.erase(path), true; }
    bool Rename(const QString& from, const QString& to) override {
        if (failRenames)
            return false;
        files[to] = files[from];
        files.erase(from);
        return true;
    }
    bool RenameNoReplace(const QString& from, const QString& to) override { return !Exists(to) && Rename(from, to); }
    std::vector<QString> ListFiles(const QString&) override { return {}; }

    std::map<QString, std::string> files;
    std::set<QString> held; ///< files another workstation holds: every open fails
    int opens = 0;
    bool failRenames = false;
};

} // namespace

TEST_F(FileBackendsTest, ARegisteredShareBackendServesSharePathsOnly) {
    // The case keeps its own pointer beside the registered one, to look into the map and to switch
    // the failures on.
    auto share = std::make_shared<MemoryShare>();
    RegisterFileBackend(share);
    const QString journal = QStringLiteral("\\\\server\\share\\Journal.fqj");
    WriteWholeFile(journal, "line\r\n");
    {
        auto file = OpenWithRetries(journal, WriteShareRead);
        ASSERT_TRUE(file);
        EXPECT_TRUE(file->Append("next\r\n"));
    }
    EXPECT_EQ(ReadWholeFile(journal), "line\r\nnext\r\n");
    // Two lines of six bytes each, line ends included.
    EXPECT_EQ(FileSizeOf(journal), 12);
    EXPECT_EQ(share->files.size(), 1u) << "the temporary file was renamed over the target";

    const QString local = Make("local.fqj", "here");
    // Comparing the count before and after shows that a local path never reaches the share.
    const int opensBefore = share->opens;
    EXPECT_EQ(ReadWholeFile(local), "here");
    EXPECT_EQ(share->opens, opensBefore);

    // A replacement that cannot be completed leaves the old file, and no new or temporary one.
    share->failRenames = true;
    EXPECT_THROW(WriteWholeFile(journal, "torn"), EFCreateError);
    EXPECT_THROW(WriteWholeFile(QStringLiteral("\\\\server\\share\\new.fqr"), "new"), EFCreateError);
    // The complete map is compared: the journal keeps both lines, new.fqr does not exist, and the
    // temporaries written before the failed renames are gone.
    EXPECT_EQ(share->files, (std::map<QString, std::string>{{journal, "line\r\nnext\r\n"}}));

    // Must happen before the case ends, or later cases would find this share. The journal is still
    // in the map, yet without the backend its path no longer leads there.
    UnregisterFileBackend(share);
    EXPECT_FALSE(FileExists(journal));
}

TEST_F(FileBackendsTest, AWriteThatTheDiskRefusesLeavesTheFileByteForByte) {
    const QByteArray old(100, 'o');
    struct Case {
        const char* label;
        std::function<bool(SharedFile&)> write;
        bool fits;
        QByteArray after;
    };
    // Captured by reference in the table below, so it has to live as long as the cases do.
    const std::string longer(300, 'n');
    // The limit is 150 bytes and the old file has 100. Appending 100 would need 200, of which 50
    // would still fit, so a partial write has to be undone. Rewriting with 300 fails too, while
    // 103, 140 and 5 bytes fit.
    const Case cases[] = {
        {"append past the limit", [](SharedFile& f) { return f.Append(std::string(100, 'a')); }, false, old},
        {"rewrite past the limit", [&](SharedFile& f) { return f.WriteAll(longer); }, false, old},
        {"append within the limit", [](SharedFile& f) { return f.Append("abc"); }, true, old + "abc"},
        {"rewrite within the limit", [](SharedFile& f) { return f.WriteAll(std::string(140, 'w')); }, true,
         QByteArray(140, 'w')},
        {"rewrite shorter", [](SharedFile& f) { return f.WriteAll("short"); }, true, "short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = Make("limited.fqj", old);
        // The limit applies to a child process, so it cannot hinder the tests' own files. The
        // child can hand back only a number: 0 for a write that succeeded, 1 otherwise.
        const int result = test::InChildWithFileSizeLimit(150, [&] {
            auto file = OpenFile(path, ReadWriteShareNone);
            return file && c.write(*file) ? 0 : 1;
        });
        EXPECT_EQ(result, c.fits ? 0 : 1);
        // Read by the parent after the child has ended, so this is what really reached the file.
        EXPECT_EQ(Content(path), c.after);
    }
}

TEST_F(FileBackendsTest, ANewFileAppearsWholeOrNotAtAll) {
    const QString path = PathOf("3_050306 Ivanov 1.fqr");
    // 5000 bytes against a limit of 1000. The result is cast to int because it travels back as the
    // child's result.
    EXPECT_EQ(test::InChildWithFileSizeLimit(
                  1000, [&] { return static_cast<int>(WriteNewFile(path, std::string(5000, 'r'))); }),
              static_cast<int>(NewFile::Failed));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList()) << "no file, no temporary";

    // The failed attempt must not have claimed the name: the same path can be written now, and
    // only then counts as taken.
    EXPECT_EQ(WriteNewFile(path, "report"), NewFile::Written);
    EXPECT_EQ(Content(path), "report");
    EXPECT_EQ(WriteNewFile(path, "another"), NewFile::NameTaken);
    EXPECT_EQ(Content(path), "report");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("3_050306 Ivanov 1.fqr")});
}

TEST_F(FileBackendsTest, ABackendRemovedDuringTheRetryPausesStaysUsableUntilTheOpenEnds) {
    auto share = std::make_shared<MemoryShare>();
    RegisterFileBackend(share);
    std::weak_ptr<MemoryShare> watch = share;
    const QString journal = QStringLiteral("\\\\server\\share\\held.fqj");
    share->files[journal] = "line";
    share->held.insert(journal);
    // Disconnecting a share from a timer while a journal open waits for it.
    QTimer::singleShot(30, [&] {
        UnregisterFileBackend(share);
        share.reset();
    });
    EXPECT_FALSE(OpenWithRetries(journal, ReadShareRead, {6, 20}));
    EXPECT_FALSE(share);
    EXPECT_TRUE(watch.expired());
}
