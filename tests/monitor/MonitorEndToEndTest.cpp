// The examination window with the workstation's services, running an exam against the real
// kavro-monitor; and the monitor killed in mid-stream.
#include "MonitorProcess.h"
#include "MonitorStore.h"

#include "gui/WorkstationServices.h"
#include "gui/dialogs/MessageBoxes.h"
#include "gui/mainwindow/ExamWindow.h"
#include "support/ExamFiles.h"
#include "support/FakeResultServer.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace kavro {
namespace {

using test::Cp1251Text;
using test::MonitorProcess;

// Each of the three questions has two answers with the first one right, so the choices 1, 2, 1
// come out as right, wrong, right in the tests below. The file gives only the loopback address;
// the port differs from run to run and is set on the services.
const char* const Exam = "[Setup]\nSaveJuornal=1\nSpisok=0\nAnRand=0\nAllZ=2\nCEdit=Физика\n"
                         "InfIP1=1\nIP1=127.0.0.1\n"
                         "[V0]\nVopros=a\nAllW=2\nCorNo=1\nS1=x\nS2=y\n"
                         "[V1]\nVopros=b\nAllW=2\nCorNo=1\nS1=x\nS2=y\n"
                         "[V2]\nVopros=c\nAllW=2\nCorNo=1\nS1=x\nS2=y\n";

// Each test gets its own fixture, and so an empty directory: the exam, the database and the CSV of
// one test cannot reach another.
class MonitorEndToEndTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no path is built on a directory
    // that was not made.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString Path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    // The exam opened in `window` and `name` registered in group 10А, up to the first question.
    void Register(ExamWindow& window, WorkstationServices& services, const QString& name) {
        services.Window = &window;
        window.ExamFile = Path("exam.ukv");
        window.resize(1024, 768);
        window.show();
        window.LoadExam();
        QCoreApplication::processEvents();
        ExamWindowUi& ui = window.Ui();
        // The first click leaves the title page, the second the instructions; only then is the
        // registration page up, and its two fields must be filled before the third click. Nothing
        // is asserted here, so the caller checks that the first question was reached.
        ui.NextButton->click();
        ui.NextButton->click();
        ui.GroupField->setEditText(QStringLiteral(u"10А"));
        ui.NameField->setEditText(name);
        ui.NextButton->click();
    }
    QTemporaryDir dir;
};

TEST_F(MonitorEndToEndTest, ARunOfTheExamReachesTheMonitorsDatabaseAndItsExport) {
    MonitorProcess monitor(Path("monitor.sqlite"));
    ASSERT_NE(monitor.Port(), 0);

    test::UseProgramDir(dir.path());
    test::WriteUniformExam(Path("exam.ukv"), Exam);
    MessageBoxSeam boxes;
    auto services = std::make_shared<WorkstationServices>();
    // Set before the window loads the exam: the port the monitor really got is known only once it
    // runs.
    services->Servers().Port = monitor.Port();
    ExamWindow window(ServicesOf(services));
    // A name with a comma and quotes, as the CSV must carry it.
    Register(window, *services, QStringLiteral(u"Иванов, \"Ваня\""));
    ExamWindowUi& ui = window.Ui();
    ASSERT_EQ(ui.Pages->currentIndex(), PageTextAnswers);
    // Choices count from 1, the radio buttons from 0. Two right answers of three are expected
    // afterwards.
    for (int answer : {1, 2, 1}) {
        ui.TextRadio[static_cast<std::size_t>(answer - 1)]->click();
        ui.NextButton->click();
    }
    ASSERT_EQ(ui.Pages->currentIndex(), PageResult);
    // Six messages make a whole run: INFO, three ANSWER, RESULT and DISCON. The last comes with
    // the result page, before the window is closed.
    ASSERT_TRUE(monitor.WaitStored(6)) << monitor.Stored().join(u'\n').toStdString();
    // Taken from the run itself, so the expected texts below hold whatever the grading scale is.
    const std::string grade = std::to_string(window.Run.Grade);
    const int right = window.Run.RightCount;
    window.CloseWithoutAsking = true;
    window.close();

    {
        // The block ends this store before the export tool opens the same database; the monitor is
        // still running on it all the while.
        monitor::MonitorStore store(Path("monitor.sqlite"));
        std::vector<std::string> raw;
        for (const monitor::StoredMessage& m : store.Messages()) {
            raw.push_back(m.Raw.toStdString());
            EXPECT_TRUE(m.Parsed) << m.Raw.toStdString();
        }
        // The monitor's NUMBER came within the client's wait: INFO already carries it.
        EXPECT_EQ(raw,
                  (std::vector<std::string>{Cp1251Text("INFO!!1@Иванов, \"Ваня\"@10А@Физика@3@"), "ANSWER1@0@0@1@",
                                            "ANSWER1@1@1@0@", "ANSWER1@2@2@1@", "RESULT1@" + grade + "@", "DISCON1@"}));
    }
    QString output;
    ASSERT_EQ(MonitorProcess::RunTool(
                  {QStringLiteral("export"), Path("runs.csv"), QStringLiteral("--database"), Path("monitor.sqlite")},
                  &output),
              0)
        << output.toStdString();
    QFile csv(Path("runs.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QList<QByteArray> lines = bytes.split('\n');
    // Two line breaks give three pieces: the heading line, the one run, and what follows the last
    // break. A second run in the export would make it four.
    ASSERT_EQ(lines.size(), 3);
    const std::string row = lines[1].toStdString();
    // Whole-number division, rounded down: 2 * 100 / 3 is 66.
    const std::string percent = std::to_string(right * 100 / 3);
    // The name holds a comma, so it stands in quotes, and each quote inside it is doubled.
    const std::string expected =
        "127.0.0.1,1,10А,\"Иванов, \"\"Ваня\"\"\",Физика,3,3,2,1,0," + percent + "," + grade + ",finished,";
    // Only the start of the row is compared; what comes after "finished," is left open.
    EXPECT_EQ(row.substr(0, expected.size()), expected);
    // The whole list is joined, so a run reported as finished twice would fail here too.
    EXPECT_EQ(monitor.Finished().join(u'\n').toStdString(),
              "finished 127.0.0.1 client 1: Иванов, \"Ваня\" (10А), Физика: grade " + grade);
}

TEST_F(MonitorEndToEndTest, AMonitorRestartedMidRunGetsTheRunBackWholeFromTheWorkstation) {
    const QString database = Path("monitor.sqlite");
    auto monitor = std::make_unique<MonitorProcess>(database);
    // Kept beyond the first process: the workstation goes on trying this port, so the second
    // monitor has to listen on the same one.
    const std::uint16_t port = monitor->Port();
    ASSERT_NE(port, 0);

    test::UseProgramDir(dir.path());
    test::WriteUniformExam(Path("exam.ukv"), Exam);
    MessageBoxSeam boxes;
    auto services = std::make_shared<WorkstationServices>();
    services->Servers().Port = port;
    // Short pauses between attempts, from 20 ms up to 200 ms, let the workstation find the
    // restarted monitor well within the 10 seconds waited below.
    services->Servers().RetryFirstMs = 20;
    services->Servers().RetryLongestMs = 200;
    ExamWindow window(ServicesOf(services));
    Register(window, *services, QStringLiteral(u"Иванов"));
    ExamWindowUi& ui = window.Ui();
    ASSERT_EQ(ui.Pages->currentIndex(), PageTextAnswers);
    const auto answer = [&](int choice) {
        ui.TextRadio[static_cast<std::size_t>(choice - 1)]->click();
        ui.NextButton->click();
    };
    answer(1);
    // INFO and the first answer must be in the database before the kill, as the list at the end
    // expects exactly these two under number 1.
    ASSERT_TRUE(monitor->WaitStored(2));
    monitor->Kill();
    // Given while no monitor is running: it can reach the database only when the workstation tells
    // the run again.
    answer(2);
    // Started again on its port while the workstation keeps trying.
    monitor = std::make_unique<MonitorProcess>(database, 0, port);
    ASSERT_EQ(monitor->Port(), port);
    // INFO and both answers told again make three. Waiting for them before the last answer shows
    // that the reconnection alone brings the run back, without a new answer to set it off.
    ASSERT_TRUE(test::WaitFor([&] { return monitor->Stored().size() >= 3; }, 10000))
        << monitor->Stored().join(u'\n').toStdString();
    answer(1);
    ASSERT_EQ(ui.Pages->currentIndex(), PageResult);
    ASSERT_TRUE(monitor->WaitStored(6)) << monitor->Stored().join(u'\n').toStdString();
    const QString grade = QString::number(window.Run.Grade);
    EXPECT_EQ(monitor->Finished().join(u'\n'),
              QStringLiteral(u"finished 127.0.0.1 client 1: Иванов (10А), Физика: grade ") + grade);
    window.CloseWithoutAsking = true;
    window.close();

    monitor::MonitorStore store(database);
    // The database holds two INFO messages but one run: the run told again continues the old one.
    // The first answer, stored twice, counts once, so three are answered and not four.
    ASSERT_EQ(store.RunCount(), 1u);
    const monitor::RunRecord run = store.Runs().at(0);
    EXPECT_EQ(run.Answered, 3);
    EXPECT_EQ(run.Right, window.Run.RightCount);
    EXPECT_EQ(run.Grade, grade);
    EXPECT_FALSE(run.ConnectionLost);
    // The new connection's number, in the run told again from its start.
    std::vector<std::string> raw;
    // The two messages from before the kill stay as they were, followed by the six of the second
    // connection.
    for (const monitor::StoredMessage& m : store.Messages())
        raw.push_back(m.Raw.toStdString());
    EXPECT_EQ(raw,
              (std::vector<std::string>{Cp1251Text("INFO!!1@Иванов@10А@Физика@3@"), "ANSWER1@0@0@1@",
                                        Cp1251Text("INFO!!2@Иванов@10А@Физика@3@"), "ANSWER2@0@0@1@", "ANSWER2@1@1@0@",
                                        "ANSWER2@2@2@1@", "RESULT2@" + grade.toStdString() + "@", "DISCON2@"}));
}

TEST_F(MonitorEndToEndTest, AWorkstationKilledMidRunIsShownAsLostAtOnce) {
    MonitorProcess monitor(Path("monitor.sqlite"));
    ASSERT_NE(monitor.Port(), 0);
    {
        // The end of this block destroys the socket with neither RESULT nor DISCON sent, which is
        // how a killed workstation looks to the monitor.
        QTcpSocket workstation;
        workstation.connectToHost(QHostAddress::LocalHost, monitor.Port());
        ASSERT_TRUE(workstation.waitForConnected(5000));
        workstation.write(Cp1251Text("INFO!!1@Петров@10А@Физика@15@ANSWER1@0@0@1@").c_str());
        ASSERT_TRUE(workstation.waitForBytesWritten(5000));
        // Both messages have to be stored before the socket goes, or there would be no run with
        // one answer to report as lost.
        ASSERT_TRUE(monitor.WaitStored(2));
    }
    QElapsedTimer clock;
    clock.start();
    // Events are handled while waiting, and the loop ends at the first report or after 5 seconds.
    while (monitor.Lost().isEmpty() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(monitor.Lost().join(u'\n').toStdString(),
              "lost 127.0.0.1 client 1: Петров (10А), Физика: 1 of 15 answered");
    ASSERT_EQ(MonitorProcess::RunTool(
                  {QStringLiteral("export"), Path("runs.csv"), QStringLiteral("--database"), Path("monitor.sqlite")}),
              0);
    QFile csv(Path("runs.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_TRUE(csv.readAll().contains(",connection lost,"));
}

TEST_F(MonitorEndToEndTest, AKilledMonitorLosesNothingItAcknowledgedAndShowsItAgainAfterARestart) {
    const QString database = Path("monitor.sqlite");
    std::vector<QByteArray> sent;
    qsizetype acknowledged = 0;
    {
        MonitorProcess monitor(database);
        ASSERT_NE(monitor.Port(), 0);
        QTcpSocket workstation;
        workstation.connectToHost(QHostAddress::LocalHost, monitor.Port());
        ASSERT_TRUE(workstation.waitForConnected(5000));
        ASSERT_TRUE(workstation.waitForReadyRead(5000));
        EXPECT_EQ(workstation.readAll(), "NUMBER1");
        // Messages glued into large writes, as fast as the socket takes them, until the monitor has
        // acknowledged a good part of them; then it is killed in the middle of the stream.
        sent.push_back("INFO!!1@A@G@S@100000@");
        // Far more than the 2000 waited for, so that the kill falls within the stream.
        for (int i = 0; i < 100000; ++i)
            sent.push_back("ANSWER1@" + QByteArray::number(i) + "@" + QByteArray::number(i) + "@1@");
        QByteArray batch;
        std::size_t next = 0;
        while (next < sent.size() && monitor.Stored().size() < 2000) {
            batch.clear();
            for (int k = 0; k < 200 && next < sent.size(); ++k)
                batch += sent[next++];
            workstation.write(batch);
            workstation.waitForBytesWritten(1000);
        }
        ASSERT_TRUE(monitor.WaitStored(2000));
        monitor.Kill();
        // Read after the kill, to count everything the monitor reported up to its end, and inside
        // the block, as the process object ends with it.
        acknowledged = monitor.Stored().size();
    }
    ASSERT_GE(acknowledged, 2000);

    MonitorProcess restarted(database);
    ASSERT_NE(restarted.Port(), 0);
    {
        monitor::MonitorStore store(database);
        const std::vector<monitor::StoredMessage> messages = store.Messages();
        // More may be stored than was reported: the kill can fall between the two.
        ASSERT_GE(static_cast<qsizetype>(messages.size()), acknowledged);
        for (std::size_t i = 0; i < messages.size(); ++i) {
            // Ids without a gap and texts equal to those sent at the same place prove that the
            // database is an unbroken beginning of the stream, with nothing lost, doubled or out
            // of order.
            ASSERT_EQ(messages[i].Id, static_cast<qint64>(i + 1));
            ASSERT_EQ(messages[i].Raw, sent[i]) << i;
        }
        const std::vector<monitor::RunRecord> runs = store.Runs();
        ASSERT_EQ(runs.size(), 1u);
        // The first message is INFO and the rest are answers to different questions: 2500 messages
        // would mean 2499 answered.
        EXPECT_EQ(runs[0].Answered, static_cast<int>(messages.size()) - 1);
    }
    // The restarted monitor numbers its clients on from where the killed one stopped.
    QTcpSocket next;
    next.connectToHost(QHostAddress::LocalHost, restarted.Port());
    ASSERT_TRUE(next.waitForConnected(5000));
    ASSERT_TRUE(next.waitForReadyRead(5000));
    EXPECT_EQ(next.readAll(), "NUMBER2");
}

TEST_F(MonitorEndToEndTest, IdleConnectionsBeyondTheDesktopsFileLimitLeaveRoomForWorkstations) {
    // Started as from a desktop session, with a soft limit far below what a lab's idle connections take.
    MonitorProcess monitor(Path("monitor.sqlite"), 128);
    ASSERT_NE(monitor.Port(), 0);
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 300; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        // From many addresses, as a lab's workstations would come.
        idle.back()->bind(QHostAddress(QStringLiteral("127.0.1.%1").arg(1 + i % 200)));
        idle.back()->connectToHost(QHostAddress::LocalHost, monitor.Port());
        ASSERT_TRUE(idle.back()->waitForConnected(5000)) << i;
        // Being connected is not enough, since the system completes connections before a program
        // accepts them; bytes from the monitor show that it has taken this one.
        ASSERT_TRUE(idle.back()->waitForReadyRead(5000)) << i;
    }
    QTcpSocket workstation;
    workstation.connectToHost(QHostAddress::LocalHost, monitor.Port());
    ASSERT_TRUE(workstation.waitForConnected(5000));
    ASSERT_TRUE(workstation.waitForReadyRead(2000));
    EXPECT_TRUE(workstation.readAll().startsWith("NUMBER"));
    workstation.write("INFO!!301@A@G@S@20@");
    ASSERT_TRUE(workstation.waitForBytesWritten(2000));
    EXPECT_TRUE(monitor.WaitStored(1, 5000));
    // The monitor took the files it may have: no idle connection had to make room.
    QElapsedTimer clock;
    clock.start();
    // A socket notices that the other side closed it only when its events are handled, so without
    // this the count below could include connections already dropped.
    while (clock.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    int open = 0;
    for (const auto& socket : idle)
        open += socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    EXPECT_EQ(open, 300);
}

} // namespace
} // namespace kavro
