/*
 * Runs the workstation check against program directories and exams laid out in temporary
 * directories, then reads the outcome from the check's lines and from its printed table. A test
 * writes the files, calls CheckProgramFiles or CheckExamFile with a WorkstationCheck for the call
 * to fill, and looks up single lines by name through Find. Where a check must leave nothing
 * behind, the directory is listed before and after and the two lists compared. The last two tests
 * use the suite's shared Samba server and drop their connection to it first, so that each login is
 * made anew.
 */
#include "net/WorkstationCheck.h"

#include "net/NetworkShares.h"
#include "support/ExamFiles.h"
#include "support/SambaServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kavro {
namespace {

// Gives the first line with this name, or null when the check wrote none. The pointer leads into
// check.Lines, so it holds only while the check lives and its lines are not added to.
const CheckLine* Find(const WorkstationCheck& check, const QString& what) {
    for (const CheckLine& line : check.Lines)
        if (line.What == what)
            return &line;
    return nullptr;
}

// Hidden entries are listed too, so a probe file with a leading dot would show as a difference.
// Only the top level is read: a change inside a subdirectory does not show.
QStringList Entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST(WorkstationCheck, AProgramDirectoryWithItsFilesPassesAndKeepsNothingOfTheCheck) {
    QTemporaryDir dir;
    test::UseProgramDir(dir.path());
    QDir().mkpath(dir.filePath(QStringLiteral("SetDefault")));
    // Opening for writing creates the file, and the temporary QFile closes it at once. It stays
    // empty, and the check is still expected to pass.
    QFile(dir.filePath(QStringLiteral("SetDefault/Rules.txt"))).open(QIODevice::WriteOnly);
    const QStringList before = Entries(dir.path());
    WorkstationCheck check;
    // The directory is handed over with its closing slash, as in the other calls here.
    CheckProgramFiles(dir.path() + QLatin1Char('/'), check);
    EXPECT_FALSE(check.Failed()) << FormatCheckTable(check).toStdString();
    EXPECT_EQ(Entries(dir.path()), before);
}

TEST(WorkstationCheck, MissingFilesAndAnUnwritableDirectoryFail) {
    QTemporaryDir dir;
    // A plain file stands where a parent directory would have to be, so "file/none/" can neither
    // exist nor be created, whatever rights the tests run with.
    QFile(dir.filePath(QStringLiteral("file"))).open(QIODevice::WriteOnly);
    WorkstationCheck check;
    CheckProgramFiles(dir.filePath(QStringLiteral("file/none/")), check);
    for (const char* what : {"program directory", "language file", "rules"})
        EXPECT_EQ(Find(check, QLatin1String(what))->State, CheckState::Fails) << what;
    EXPECT_TRUE(FormatCheckTable(check).contains(QStringLiteral("FAIL  program directory")));
}

TEST(WorkstationCheck, AnExamsJournalsAndResultServersAreTriedWithoutLeavingATrace) {
    QTemporaryDir dir;
    test::UseProgramDir(dir.path());
    QTcpServer listening;
    ASSERT_TRUE(listening.listen(QHostAddress::LocalHost));
    QTcpServer closed;
    // Both servers listen at the same time, which makes the system give them two different ports.
    // This one keeps its port until the end of the test, when it is needed as one where nobody
    // answers.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = listening.serverPort();
    (void)closed;
    const QString exam = dir.filePath(QStringLiteral("exam.fkv"));
    // One exam brings up several lines at once: a journal, two result servers and a date limit
    // long past with deletion asked for. Server 1 is this machine, server 2 a host name that is
    // expected to fail without spoiling the line of server 1.
    test::WriteQuestionFile(exam,
                            "[Setup]\nSaveJuornal=1\nInfIP1=1\nIP1=127.0.0.1\nInfIP2=1\nIP2=lab-server\n"
                            "TrueLimDate=1\nLimDate=01/01/2001\nLimDel=1\n[V0]\nQ=1+1?\nA1=2\n",
                            true);
    // Listed after the exam is written, so the exam belongs to the expected entries and its
    // deletion would show here as well.
    const QStringList before = Entries(dir.path());
    CheckSettings settings;
    settings.ServerPort = port;
    settings.TimeoutMs = 2000;
    WorkstationCheck check;
    CheckExamFile(exam, dir.path() + QLatin1Char('/'), settings, check);
    const QString table = FormatCheckTable(check);
    SCOPED_TRACE(table.toStdString());
    EXPECT_EQ(Find(check, QStringLiteral("exam"))->State, CheckState::Ok);
    EXPECT_EQ(Find(check, QStringLiteral("exam: journal directory"))->State, CheckState::Ok);
    EXPECT_EQ(Find(check, QStringLiteral("exam: result server 1"))->State, CheckState::Ok);
    EXPECT_EQ(Find(check, QStringLiteral("exam: result server 2"))->State, CheckState::Fails);
    // An expired exam that asks to be deleted is reported, and survives its check.
    EXPECT_EQ(Find(check, QStringLiteral("exam: expiry"))->State, CheckState::Fails);
    EXPECT_TRUE(QFile::exists(exam));
    EXPECT_EQ(Entries(dir.path()), before);
    EXPECT_FALSE(check.Fonts.empty());

    // Nothing listens on a port just given up.
    const quint16 gone = closed.serverPort();
    // The port number has to be read before this: a closed QTcpServer reports port 0.
    closed.close();
    settings.ServerPort = gone;
    // A fresh check, since Find returns the first line of a name and could otherwise meet the Ok
    // of the run before.
    WorkstationCheck unreachable;
    CheckExamFile(exam, dir.path() + QLatin1Char('/'), settings, unreachable);
    EXPECT_EQ(Find(unreachable, QStringLiteral("exam: result server 1"))->State, CheckState::Fails);
}

TEST(WorkstationCheck, AManagerFileChecksEachSubjectAndNamesNoCredentials) {
    QTemporaryDir dir;
    test::UseProgramDir(dir.path());
    QDir().mkpath(dir.filePath(QStringLiteral("plain")));
    test::WriteQuestionFile(dir.filePath(QStringLiteral("plain/a.fkv")), "[Setup]\nSaveJuornal=0\n[V0]\nQ=?\nA1=x\n",
                            true);
    const QString manager = dir.filePath(QStringLiteral("lab.fqm"));
    // The first subject gives its path with a backslash, though the file was made as plain/a.fkv,
    // and carries a login and a password after it. The second names a file that does not exist, so
    // one manager file yields both a passing and a failing subject.
    test::WriteManagerFile(manager, "Алгебра@plain\\a.fkv@examiner@SecretWord\nГеометрия@missing.fkv\n");
    WorkstationCheck check;
    CheckExamFile(manager, dir.path() + QLatin1Char('/'), CheckSettings(), check);
    const QString table = FormatCheckTable(check);
    SCOPED_TRACE(table.toStdString());
    EXPECT_EQ(Find(check, QStringLiteral("«Алгебра»"))->State, CheckState::Ok);
    EXPECT_EQ(Find(check, QStringLiteral("«Геометрия»"))->State, CheckState::Fails);
    // The whole table is searched, not one line, so a login or password quoted in any detail text
    // fails the test.
    EXPECT_FALSE(table.contains(QStringLiteral("SecretWord")));
    EXPECT_FALSE(table.contains(QStringLiteral("examiner")));
}

TEST(WorkstationCheck, WithoutTheShareLibraryEveryCheckOfASharePathSaysSoOnce) {
    QTemporaryDir dir;
    test::UseProgramDir(dir.path());
    const QString local = dir.filePath(QStringLiteral("local.fkv"));
    test::WriteQuestionFile(local, "[Setup]\nSaveJuornal=0\n[V0]\nQ=?\nA1=x\n", true);
    const QString journalShare = dir.filePath(QStringLiteral("journal-share.fkv"));
    test::WriteQuestionFile(journalShare,
                            "[Setup]\nSaveJuornal=1\nDbNet=1\nPathDbNet=\\\\127.0.0.1\\none\nDbNetLocal=1\n[V0]\nQ=?\nA1=x\n",
                            true);
    const QString onShareManager = dir.filePath(QStringLiteral("lab.fqm"));
    test::WriteManagerFile(onShareManager, "A@\\\\127.0.0.1\\none\\a.fkv\nB@\\\\127.0.0.1\\none\\b.fkv\n");
    CheckSettings settings;
    // A library name that cannot be loaded gives the same result on machines with and without
    // libsmbclient.
    settings.ShareLibrary = QStringLiteral("libsmbclient-not-installed.so.0");
    // Said is how often the table may name the missing library: not at all for a purely local
    // exam, and once for the manager file although both its subjects lie on the share.
    const struct {
        QString Exam;
        int Said;
    } cases[] = {{local, 0},
                 {journalShare, 1},
                 {QStringLiteral("\\\\127.0.0.1\\none\\exam.fkv"), 1},
                 {onShareManager, 1}};
    for (const auto& [exam, said] : cases) {
        WorkstationCheck check;
        CheckExamFile(exam, dir.path() + QLatin1Char('/'), settings, check);
        const QString table = FormatCheckTable(check);
        EXPECT_EQ(table.count(QStringLiteral("FAIL  share library")), said) << table.toStdString();
        if (said) {
            EXPECT_TRUE(table.contains(QStringLiteral("share paths need the package libsmbclient")));
        }
    }
}

TEST(ShareWorkstationCheckTest, AJournalShareIsConnectedWrittenAndTimedWithoutShowingItsPassword) {
    test::SambaServer& server = test::SambaServer::Shared();
    KAVRO_NEED_SAMBA(server);
    DisconnectNetworkShare(server.Unc());
    QTemporaryDir dir;
    test::UseProgramDir(dir.path());
    // Named with the process: the suite's Samba server is every share test's at once.
    const QString lab = QStringLiteral("lab%1").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(QDir().mkpath(server.Local(lab)));
    // Writes the same share.fkv anew at each call, so the two checks below differ in nothing but
    // the password.
    const auto examWith = [&](const std::string& password) {
        const QString exam = dir.filePath(QStringLiteral("share.fkv"));
        test::WriteQuestionFile(exam,
                                "[Setup]\nSaveJuornal=1\nDbNet=1\nPathDbNet=" + server.Unc(lab).toStdString() +
                                    "\nLoginDbNet=" + server.User() + "\nPaswDbNet=" + password +
                                    "\nDbNetLocal=0\n[V0]\nQ=?\nA1=x\n",
                                true);
        return exam;
    };

    WorkstationCheck check;
    CheckExamFile(examWith(server.Password()), dir.path() + QLatin1Char('/'), CheckSettings(), check);
    const QString table = FormatCheckTable(check);
    SCOPED_TRACE(table.toStdString());
    for (const char* what : {"exam: journal share", "exam: journal directory", "exam: clock", "exam: free space"})
        EXPECT_EQ(Find(check, QLatin1String(what)) ? Find(check, QLatin1String(what))->State : CheckState::Fails,
                  CheckState::Ok)
            << what;
    EXPECT_FALSE(table.contains(QString::fromStdString(server.Password())));
    EXPECT_TRUE(Entries(server.Local(lab)).isEmpty()) << "the probe file is removed again";
    // Without this the check with the wrong password could be served by the connection that the
    // right one opened.
    DisconnectNetworkShare(server.Unc());

    WorkstationCheck refused;
    // The wrong password contains the right one, so the search for the right one below also finds
    // the wrong one if it is printed in full.
    CheckExamFile(examWith("wrong" + server.Password()), dir.path() + QLatin1Char('/'), CheckSettings(), refused);
    EXPECT_EQ(Find(refused, QStringLiteral("exam: journal share"))->State, CheckState::Fails);
    EXPECT_FALSE(FormatCheckTable(refused).contains(QString::fromStdString(server.Password())));
    DisconnectNetworkShare(server.Unc());
    QDir(server.Local(lab)).removeRecursively();
}

TEST(ShareWorkstationCheckTest, AnExamTheShareRefusesIsDeniedAndOneItLacksIsMissing) {
    test::SambaServer& server = test::SambaServer::Shared();
    KAVRO_NEED_SAMBA(server);
    DisconnectNetworkShare(server.Unc());
    QTemporaryDir dir;
    test::UseProgramDir(dir.path());
    const QString refused = QStringLiteral("refused%1.fkv").arg(QCoreApplication::applicationPid());
    // Written through the server's own disk, so the file is certainly there and only the access
    // can fail.
    test::WriteQuestionFile(server.Local(refused), "[Setup]\nSaveJuornal=0\n[V0]\nQ=?\nA1=x\n", true);
    // Without credentials the workstation's own login reaches the guests' share only.
    const struct {
        QString Exam;
        const char* Detail;
    } cases[] = {{server.Unc(refused), "access denied: "},
                 {server.PublicUnc(QStringLiteral("missing.fkv")), "not found: "}};
    for (const auto& [exam, detail] : cases) {
        WorkstationCheck check;
        CheckExamFile(exam, dir.path() + QLatin1Char('/'), CheckSettings(), check);
        const CheckLine* line = Find(check, QStringLiteral("exam"));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->State, CheckState::Fails);
        // Only the beginning of the detail is compared; what follows the colon is left open.
        EXPECT_TRUE(line->Detail.startsWith(QLatin1String(detail))) << line->Detail.toStdString();
    }
    QFile::remove(server.Local(refused));
}

} // namespace
} // namespace kavro
