// Whole runs whose journals, report files and password register live on a Samba share of the test's
// own, read back with smbclient as another workstation would; the share going away in the middle.
#include "gui/mainwindow/ExamWindow.h"

#include "NewRunAnswers.h"
#include "files/Codec.h"
#include "files/Keys.h"
#include "gui/WorkstationServices.h"
#include "gui/dialogs/MessageBoxes.h"
#include "gui/widgets/ImageView.h"
#include "net/NetworkShares.h"
#include "net/SmbFileBackend.h"
#include "results/Journals.h"
#include "support/DelayProxy.h"
#include "support/ExamFiles.h"
#include "support/FakeResultServer.h"
#include "support/FixedClock.h"
#include "support/SambaServer.h"
#include "texts/Cp1251.h"
#include "util/FileBackends.h"
#include "util/ProgramValues.h"
#include "util/TimingTrace.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <map>

namespace kavro {
namespace {

using test::Cp1251Text;
using test::SambaServer;

// Plays whole exams in a real window whose journal directory lies on a Samba share, and checks
// what arrives there, or in the program directory when the server stops or hangs. Open writes an
// exam with the settings of ShareSetup and loads it in a new window, Register and Answer press its
// buttons, and OnShare with Lines fetches a journal and turns its CP1251 lines into UTF-8 for
// comparison. The Samba server is shared by the tests, some of which stop or freeze it, so the
// fixture disconnects before and after each test and starts the server again at the end.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    ForEachJournalLine(text, [&](std::string_view line) { lines.push_back(FromCp1251(line).toStdString()); });
    return lines;
}

// Begins in the middle of a section: the caller puts "[Setup]" and its own keys in front, and the
// first two keys here still belong to that section.
const char* const TwoQuestions = "AllZ=1\nCEdit=Тема\n"
                                 "[V0]\nVopros=a\nAllW=2\nCorNo=1\nS1=x\nS2=y\n"
                                 "[V1]\nVopros=b\nAllW=2\nCorNo=1\nS1=x\nS2=y\n";

// The workstation's services, with the result messages it would send written down.
class RecordingServices : public WorkstationServices {
public:
    // Both overrides write the message down instead of sending it, so an empty list proves that
    // the window asked for no result to be sent.
    void SendGrade(int grade) override { results.push_back("@" + std::to_string(grade) + "@"); }
    void SendUnfinished() override { results.push_back("@Not Fin@"); }
    std::vector<std::string> results;
};

class ShareWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        KAVRO_NEED_SAMBA(server);
        // A connection belongs to the process and not to a window, so one left by an earlier test
        // would hide whether this test connects by itself.
        DisconnectNetworkShare(server.Unc());
        ASSERT_TRUE(dir.isValid());
        // Made through the server's local path and not through the share, which leaves the client
        // unconnected.
        ASSERT_TRUE(QDir().mkpath(server.Local(Lab())));
        test::UseProgramDir(dir.path());
    }
    void TearDown() override {
        // There may be no window, when SetUp ended early, or one that the test or the program has
        // already closed.
        if (window && window->isVisible()) {
            window->CloseWithoutAsking = true;
            window->close();
        }
        // The window goes before the connection does, so that it can still let go of its files on
        // the share.
        window.reset();
        DisconnectNetworkShare(server.Unc());
        // A test may end with the server stopped, and the next one uses the same server.
        server.Start();
    }

    // Each test its own directory on the share, so that runs of the suite never meet.
    QString Lab() const { return QStringLiteral("lab-") + QFileInfo(dir.path()).fileName(); }
    // Gives keys for the [Setup] section, ending in a newline so that a test can append more.
    // localFallback lets a run go on in the program directory when the share is lost;
    // stayConnected keeps the connection between uses instead of connecting at each one.
    std::string ShareSetup(bool localFallback, bool stayConnected) const {
        return "DbNet=1\nPathDbNet=" + server.Unc(Lab()).toStdString() + "\nLoginDbNet=" + server.User() +
               "\nPaswDbNet=" + server.Password() + "\nDbNetLocal=" + (localFallback ? "1" : "0") +
               "\nDbNet_1=" + (stayConnected ? "1" : "0") + "\n";
    }
    QString Path(const QString& name) const { return dir.filePath(name); }

    // With no examFile, writes exam.ukv in the program directory, with setup placed before
    // TwoQuestions so that its keys stay in [Setup]. With an examFile that file is loaded as it is
    // and setup is not used. A second call in the same test replaces the window, while services,
    // boxes and clock carry on with what they hold.
    ExamWindow& Open(const std::string& setup, const QString& examFile = {}) {
        const QString exam = examFile.isEmpty() ? Path(QStringLiteral("exam.ukv")) : examFile;
        if (examFile.isEmpty())
            test::WriteUniformExam(exam,
                                   "[Setup]\nSaveJuornal=1\nAnRand=0\nSpisok=0\nYesReport=1\n" + setup + TwoQuestions);
        window = std::make_unique<ExamWindow>(ServicesOf(services));
        services->Window = window.get();
        window->ExamFile = exam;
        // Generator, clock and retry setting are in place before LoadExam, which may already use
        // them.
        window->Generator = &random;
        window->Time = &clock;
        window->RegistrationRetry = {3, 20};
        window->resize(800, 600);
        window->show();
        window->LoadExam();
        QCoreApplication::processEvents();
        return *window;
    }
    ExamWindowUi& Ui() { return window->Ui(); }
    // Goes past two pages to the registration, fills it in and must arrive at the first question.
    // The fields are set as typed text, so the name need not be in a list.
    void Register(const QString& name, const QString& password = {}) {
        Ui().NextButton->click();
        Ui().NextButton->click();
        ASSERT_EQ(Ui().Pages->currentIndex(), PageRegistration);
        Ui().GroupField->setEditText(QStringLiteral(u"10А"));
        Ui().NameField->setEditText(name);
        Ui().PasswordField->setText(password);
        Ui().NextButton->click();
        ASSERT_EQ(Ui().Pages->currentIndex(), PageTextAnswers);
    }
    void Answer(int displayPosition) {
        Ui().TextRadio[displayPosition - 1]->click();
        Ui().NextButton->click();
    }
    std::string OnShare(const QString& name) const {
        const auto bytes = server.Fetch(Lab() + QLatin1Char('/') + name);
        // A missing file gives a marker text and not an empty string, so it cannot pass for an
        // empty journal.
        return bytes ? bytes->toStdString() : std::string("<not on the share>");
    }

    // A reference to the one shared server: what a test does to it outlasts the fixture.
    SambaServer& server = SambaServer::Shared();
    ScopedRetryPolicy retries{{5, 20}};
    QTemporaryDir dir;
    MessageBoxSeam boxes;
    Random random{11};
    test::FixedClock clock{QDate(2006, 3, 5)};
    std::shared_ptr<RecordingServices> services = std::make_shared<RecordingServices>();
    // Declared last so that it is destroyed before the generator and the clock it points to.
    std::unique_ptr<ExamWindow> window;
};

TEST_F(ShareWindowTest, AWholeRunLandsOnTheShareJournalsReportAndRegister) {
    Open(ShareSetup(false, true) + "YesPassword=1\nDublPwrd=0\n");
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->Settings.JournalDir, server.Unc(Lab()));
    Register(QStringLiteral(u"И.И. Иванов"), QStringLiteral("Abc1"));
    Answer(1);
    Answer(2);
    ASSERT_EQ(Ui().Pages->currentIndex(), PageResult);

    // The clock's 5 March 2006 appears as 05/03/06 in the line and as 050306 in the report's name,
    // where the initials also lose their dots. The field 10 stands for a right answer followed by
    // a wrong one; two right answers give 11, as in the next test.
    const std::string line = "05/03/06@10А@И.И. Иванов@1@10@" + std::to_string(window->Run.Percent) + "@" +
                             std::to_string(window->Run.Grade) + "@1_050306 ИИ Иванов 1.fqr";
    EXPECT_EQ(Lines(OnShare(QStringLiteral("Journal.fqj"))), std::vector<std::string>{line});
    EXPECT_EQ(Lines(OnShare(QStringLiteral("JTema.fqj"))), std::vector<std::string>{"1@exam.ukv@Тема@2@5"});
    // Report and register are stored scrambled, each with its own key, and have to be unscrambled
    // before their text can be searched or split.
    const std::string report =
        UnscrambleBytes(OnShare(QStringLiteral(u"report/1_050306 ИИ Иванов 1.fqr")), ReportFileKey(), "");
    EXPECT_NE(report.find(Cp1251Text("И.И. Иванов")), std::string::npos);
    const std::string passwords = UnscrambleBytes(OnShare(QStringLiteral("kavro.pwl")), RegisterFileKey(), "");
    EXPECT_EQ(Lines(passwords), std::vector<std::string>{"И.И. Иванов@Abc1@10А@05/03/06"});
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("Journal.fqj")))) << "nothing in the program directory";

    // The second run of the examinee: the register on the share knows him, and the release points of the
    // first run do not lose the second run's line.
    window->NewRun();
    // The same name and password again: the register must accept them as a known examinee and not
    // refuse a duplicate.
    Register(QStringLiteral(u"И.И. Иванов"), QStringLiteral("Abc1"));
    Answer(1);
    Answer(1);
    EXPECT_EQ(Lines(OnShare(QStringLiteral("Journal.fqj"))).size(), 2u);
    EXPECT_TRUE(boxes.records.empty());
    // The password travels in the exam's settings and must not turn up in the server's logs.
    EXPECT_FALSE(server.LogsContain(server.Password()));
}

TEST_F(ShareWindowTest, TheShareGoneMidExamFallsBackAndItsRunsReachItOnceItAnswers) {
    for (const bool stayConnected : {true, false}) {
        SCOPED_TRACE(stayConnected ? "staying connected" : "connecting at each use");
        boxes.records.clear();
        Open(ShareSetup(true, stayConnected));
        ASSERT_EQ(window->Settings.JournalDir, server.Unc(Lab()));
        Register(QStringLiteral(u"Петров"));
        Answer(1);
        server.Stop();
        QElapsedTimer clock;
        clock.start();
        Answer(1);
        EXPECT_LT(clock.elapsed(), 3000) << "no wait beyond the retries";
        ASSERT_EQ(Ui().Pages->currentIndex(), PageResult);
        EXPECT_FALSE(window->Settings.JournalOnShare);
        EXPECT_EQ(window->Settings.JournalDir, Program().ProgramDir);
        std::vector<std::string> lines = Lines(ReadWholeFile(Path(QStringLiteral("Journal.fqj"))));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind("05/03/06@10А@Петров@1@11@", 0), 0u) << lines[0];
        EXPECT_TRUE(QFile::exists(Path(QStringLiteral(u"report/1_050306 Петров 1.fqr"))));
        ASSERT_EQ(boxes.records.size(), 1u) << "the supervisor is told where the results go";
        EXPECT_EQ(boxes.records[0].Text, window->Texts.U_RESULTFORSHARE);
        // A second run while the share is still gone: written here too, and not told again.
        window->NewRun();
        Register(QStringLiteral(u"Сидоров"));
        Answer(1);
        Answer(2);
        EXPECT_EQ(Lines(ReadWholeFile(Path(QStringLiteral("Journal.fqj")))).size(), 2u);
        EXPECT_EQ(boxes.records.size(), 1u);
        window->CloseWithoutAsking = true;
        window->close();
        window.reset();

        // The next start finds the share again: both runs reach its journal, once, as they ended.
        services = std::make_shared<RecordingServices>();
        ASSERT_TRUE(server.Start());
        DisconnectNetworkShare(server.Unc());
        for (int start = 0; start < 2; ++start) {
            Open(ShareSetup(true, stayConnected));
            ASSERT_EQ(window->Settings.JournalDir, server.Unc(Lab()));
            window->CloseWithoutAsking = true;
            window->close();
            window.reset();
            DisconnectNetworkShare(server.Unc());
        }
        lines = Lines(OnShare(QStringLiteral("Journal.fqj")));
        ASSERT_EQ(lines.size(), 2u) << "each run once";
        EXPECT_EQ(lines[0].rfind("05/03/06@10А@Петров@1@11@", 0), 0u) << lines[0];
        EXPECT_EQ(lines[1].rfind("05/03/06@10А@Сидоров@1@10@", 0), 0u) << lines[1];
        EXPECT_EQ(Lines(ReadWholeFile(Path(QStringLiteral("Journal.fqj")))).size(), 2u) << "the local lines stay";

        QFile::remove(Path(QStringLiteral("Journal.fqj")));
        QDir(Path(QStringLiteral("report"))).removeRecursively();
        QFile::remove(server.Local(Lab() + QStringLiteral("/Journal.fqj")));
        QFile::remove(server.Local(Lab() + QStringLiteral("/JTema.fqj")));
    }
}

TEST_F(ShareWindowTest, TheShareGoneAtTheEndWithoutFallbackStopsTheProgramWithTheResultKept) {
    test::FakeResultServer results;
    services->Servers().Port = results.Port();
    Open(ShareSetup(false, false) + "InfIP1=1\nIP1=127.0.0.1\n");
    Register(QStringLiteral(u"Петров"));
    Answer(1);
    server.Stop();
    Answer(1);
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.records.size(), 2u);
    EXPECT_EQ(boxes.records[0].Text, window->Texts.U_RESULTKEPT);
    EXPECT_EQ(boxes.records[1].Kind, MessageBoxKind::Error);
    EXPECT_EQ(boxes.records[1].Text, window->Texts.U_ERRORNONETDB);
    EXPECT_FALSE(window->isVisible()) << "closed without the closing question";
    EXPECT_TRUE(services->results.empty()) << "nothing sent as the program stops";
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("Journal.fqj"))));

    // The next start, with the share back, writes the run as it ended, finished with its grade, and tells
    // the result server so.
    window.reset();
    services = std::make_shared<RecordingServices>(); // a new program: the old one let its record go
    services->Servers().Port = results.Port();
    ASSERT_TRUE(server.Start());
    DisconnectNetworkShare(server.Unc());
    boxes.records.clear();
    Open(ShareSetup(false, false) + "InfIP1=1\nIP1=127.0.0.1\n");
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(Lines(OnShare(QStringLiteral("Journal.fqj"))),
              std::vector<std::string>{"05/03/06@10А@Петров@1@11@100@5@1_050306 Петров 1.fqr"});
    ASSERT_EQ(results.Connections().size(), 2u);
    const std::string told = FromCp1251(results.Received(1)).toStdString();
    EXPECT_EQ(told, "INFO!!0@Петров@10А@Тема@2@RESULT0@5@DISCON0@") << told;
    window->CloseWithoutAsking = true;
    window->close();
    DisconnectNetworkShare(server.Unc());

    // The same at the load: the share is unreachable from the start.
    server.Stop();
    boxes.records.clear();
    Open(ShareSetup(false, true));
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.records.size(), 1u);
    EXPECT_EQ(boxes.records[0].Text, window->Texts.U_ERRORNONETDB);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ShareWindowTest, TheReleasePointsCostTheServerNoNewConnection) {
    // Releasing the share forgets its credentials; the session they opened stays with this program, so
    // the next use with the same credentials needs no new session, whether the exam stays connected or
    // connects at each use.
    for (const bool stayConnected : {true, false}) {
        SCOPED_TRACE(stayConnected ? "staying connected" : "connecting at each use");
        const int before = server.ShareConnects();
        Open(ShareSetup(true, stayConnected));
        for (int run = 0; run < 3; ++run) {
            Register(QStringLiteral(u"Петров"));
            Answer(1);
            Answer(1);
            window->NewRun();
        }
        EXPECT_LE(server.ShareConnects() - before, 1);
        EXPECT_EQ(Lines(OnShare(QStringLiteral("Journal.fqj"))).size(), stayConnected ? 3u : 6u);
        window->CloseWithoutAsking = true;
        window->close();
        DisconnectNetworkShare(server.Unc());
    }
}

TEST_F(ShareWindowTest, AFrozenServerMakesNoAnswerWaitAndTheRunEndsAsTheExamAsks) {
    const struct {
        const char* what;
        bool fallback;
        bool stayConnected;
    } cases[] = {
        {"falls back", true, true},
        {"stops", false, true},
        {"falls back, connecting at each use", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool fallback = c.fallback;
        boxes.records.clear();
        Open(ShareSetup(fallback, c.stayConnected));
        ASSERT_EQ(window->Settings.JournalDir, server.Unc(Lab()));
        // What the runs of the cases before left on this workstation is on the share by now.
        const std::size_t onShare = Lines(OnShare(QStringLiteral("Journal.fqj"))).size();
        Register(QStringLiteral(u"Петров"));
        // A run takes minutes: libsmbclient's last echo on a kept connection is older than its timeout.
        if (c.stayConnected)
            QThread::msleep(6100);
        server.Freeze(); // a hung file server, or a pulled cable
        QElapsedTimer clock;
        clock.start();
        Answer(1);
        EXPECT_LT(clock.elapsed(), 500) << "the answer waited for the server";
        EXPECT_EQ(Ui().Pages->currentIndex(), PageTextAnswers);
        clock.restart();
        Answer(1);
        // libsmbclient's timeout (5 s) for the call the server leaves unanswered, once; letting go of a kept
        // connection (another 5 s) is not waited for, and every call after it fails at once.
        const qint64 waited = clock.elapsed();
        EXPECT_LT(waited, 6500) << "the end of the run waited past the bound";
        std::fprintf(stderr, "the end of the run waited %lld ms\n", static_cast<long long>(waited));
        QCoreApplication::processEvents();
        server.Thaw();
        if (fallback) {
            EXPECT_EQ(Ui().Pages->currentIndex(), PageResult);
            EXPECT_EQ(Lines(ReadWholeFile(Path(QStringLiteral("Journal.fqj")))).size(), 1u)
                << "in the program directory";
            ASSERT_EQ(boxes.records.size(), 1u);
            EXPECT_EQ(boxes.records[0].Text, window->Texts.U_RESULTFORSHARE);
        } else {
            ASSERT_EQ(boxes.records.size(), 2u);
            EXPECT_EQ(boxes.records[0].Text, window->Texts.U_RESULTKEPT);
            EXPECT_EQ(boxes.records[1].Text, window->Texts.U_ERRORNONETDB);
            EXPECT_FALSE(window->isVisible());
        }
        EXPECT_EQ(Lines(OnShare(QStringLiteral("Journal.fqj"))).size(), onShare) << "nothing of the run there";
        EXPECT_TRUE(QDir(server.Local(Lab() + QStringLiteral("/inprogress"))).entryList(QDir::Files).isEmpty())
            << "no record on the share";
        window->CloseWithoutAsking = true;
        window->close();
        DisconnectNetworkShare(server.Unc());
        QFile::remove(Path(QStringLiteral("Journal.fqj")));
        // The server counts as silent for a moment after it woke up.
        QElapsedTimer awake;
        awake.start();
        while (ConnectNetworkShare(server.Unc(), server.User(), server.Password()) != 0 && awake.elapsed() < 10000)
            QThread::msleep(100);
        DisconnectNetworkShare(server.Unc());
    }
}

TEST_F(ShareWindowTest, OpeningAnExamOnTheShareAndEndingItsRunsTakeAFewRoundTrips) {
    // Through a relay that counts the round trips on the link, per traced step of the program.
    test::DelayProxy link(server.Port(), 0);
    ASSERT_NE(link.Port(), 0);
    ShareBackend().SetPort(link.Port());
    std::map<std::string, std::vector<std::uint64_t>> trips;
    std::map<std::string, std::uint64_t> started;
    SetTimingObserver([&](std::string_view step, bool finished) {
        const std::string name(step);
        if (!finished)
            started[name] = link.RoundTrips();
        else
            trips[name].push_back(link.RoundTrips() - started[name]);
    });
    struct Restore {
        std::uint16_t port;
        ~Restore() {
            SetTimingObserver({});
            ShareBackend().SetPort(port);
        }
    } restore{server.Port()};
    // The exam is read with the share's account, as a subject manager's entry gives it; its journals and
    // report folder are there from the lab's first run.
    ASSERT_EQ(ConnectNetworkShare(server.Unc(), server.User(), server.Password()), 0);
    test::WriteQuestionFile(
        server.Local(Lab() + QStringLiteral("/lesson.fkv")),
        "[Setup]\nSaveJuornal=1\nAnRand=0\nSpisok=0\nYesReport=1\n" + ShareSetup(false, true) + TwoQuestions, true);
    const QString exam = server.Unc(Lab() + QStringLiteral("\\lesson.fkv"));
    const auto run = [this](const QString& name) {
        Register(name);
        Answer(1);
        Answer(1);
        ASSERT_EQ(Ui().Pages->currentIndex(), PageResult);
    };
    Open("", exam);
    ASSERT_TRUE(window->isVisible());
    run(QStringLiteral(u"Петров"));
    window->CloseWithoutAsking = true;
    window->close();
    trips.clear();

    // A workstation's next start on that lab, the exam's share connected as a subject manager's entry
    // does: the exam opened, then two runs.
    ASSERT_EQ(ConnectNetworkShare(server.Unc(), server.User(), server.Password()), 0);
    Open("", exam);
    ASSERT_TRUE(window->isVisible());
    run(QStringLiteral(u"Иванов"));
    window->NewRun();
    run(QStringLiteral(u"Сидоров"));
    EXPECT_EQ(Lines(OnShare(QStringLiteral("Journal.fqj"))).size(), 3u);
    ASSERT_EQ(trips["exam-open"].size(), 1u);
    ASSERT_EQ(trips["run-end"].size(), 2u);
    EXPECT_LE(trips["exam-open"][0], 10u) << "opening the exam, to its title page";
    EXPECT_LE(trips["run-end"][0], 12u) << "the first run's end, which looks the subject up";
    EXPECT_LE(trips["run-end"][1], 12u) << "a later run's end";
    EXPECT_TRUE(boxes.records.empty());
    for (const auto& [step, counts] : trips) {
        for (const std::uint64_t count : counts)
            std::fprintf(stderr, "round trips of %s: %llu\n", step.c_str(), static_cast<unsigned long long>(count));
    }
}

TEST_F(ShareWindowTest, AServerThatStopsAtAnyStepOfARunsEndLosesNothingAndRecordsTheRunOnce) {
    // The server stops answering after each of the round trips a run's end makes in turn, then wakes up
    // and carries out what it was sent; the next start of the program must leave the run in the share's
    // journal exactly once, finished, with its grade, whether the exam stops or falls back meanwhile.
    test::DelayProxy link(server.Port(), 0);
    ASSERT_NE(link.Port(), 0);
    ShareBackend().SetPort(link.Port());
    const int timeout = ShareBackend().Timeout();
    ShareBackend().SetTimeout(400);
    struct Restore {
        std::uint16_t port;
        int timeout;
        ~Restore() {
            ShareBackend().SetTimeout(timeout);
            ShareBackend().SetPort(port);
        }
    } restore{server.Port(), timeout};
    const auto nextStart = [this] {
        window.reset();
        services = std::make_shared<RecordingServices>(); // a new program: the old one let its record go
        // The server counts as silent for a moment after it woke up.
        DisconnectNetworkShare(server.Unc());
        QElapsedTimer awake;
        awake.start();
        while (ConnectNetworkShare(server.Unc(), server.User(), server.Password()) != 0 && awake.elapsed() < 10000)
            QThread::msleep(50);
        DisconnectNetworkShare(server.Unc());
    };
    int examinee = 0;
    for (const bool fallback : {false, true}) {
        // How many round trips the end of such a run makes when nothing stops, once the lab's first run
        // has made its journals and report folder.
        std::uint64_t steps = 0;
        for (int run = 0; run < 2; ++run) {
            Open(ShareSetup(fallback, true));
            Register(QStringLiteral(u"Петров"));
            Answer(1);
            const std::uint64_t before = link.RoundTrips();
            Answer(1);
            steps = link.RoundTrips() - before;
            nextStart();
        }
        ASSERT_GT(steps, 0u);
        for (std::uint64_t step = 0; step < steps; ++step) {
            SCOPED_TRACE((fallback ? "falling back, stopped after round trip " : "stopped after round trip ") +
                         std::to_string(step));
            const QString name = QStringLiteral(u"Экзаменуемый %1").arg(++examinee);
            boxes.records.clear();
            Open(ShareSetup(fallback, true));
            Register(name);
            Answer(1);
            link.StallAfter(link.RoundTrips() + step);
            Answer(1);
            QCoreApplication::processEvents();
            link.Release();
            // Stopped before its line was written, the exam without a fallback stops for its share, with the
            // result kept; else the run ends as always.
            if (window->isVisible()) {
                EXPECT_EQ(Ui().Pages->currentIndex(), PageResult);
            } else {
                EXPECT_FALSE(fallback);
                ASSERT_EQ(boxes.records.size(), 2u);
                EXPECT_EQ(boxes.records[0].Text, window->Texts.U_RESULTKEPT);
            }
            if (window->isVisible()) {
                window->CloseWithoutAsking = true;
                window->close();
            }
            nextStart();
            Open(ShareSetup(fallback, true));
            ASSERT_TRUE(window->isVisible());
            const std::string prefix = "05/03/06@10А@" + name.toStdString() + "@";
            int found = 0;
            for (const std::string& line : Lines(OnShare(QStringLiteral("Journal.fqj")))) {
                if (line.rfind(prefix, 0) != 0)
                    continue;
                ++found;
                EXPECT_NE(line.find("@11@100@5@"), std::string::npos) << line;
            }
            EXPECT_EQ(found, 1) << "the run once on the share";
            window->CloseWithoutAsking = true;
            window->close();
            nextStart();
        }
    }
}

TEST_F(ShareWindowTest, AQuestionFileOnTheShareLoadsWithThePictureBesideIt) {
    // This exam file carries no account for the share, so the connection has to exist before the
    // window opens the file.
    ASSERT_EQ(ConnectNetworkShare(server.Unc(), server.User(), server.Password()), 0);
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(server.Local(Lab() + QStringLiteral("/title.bmp")), "BMP"));
    // PathGraph names the picture without a directory, so it can only be found by looking beside
    // the question file on the share.
    test::WriteQuestionFile(server.Local(Lab() + QStringLiteral("/lesson.fkv")),
                            std::string("[Setup]\nSaveJuornal=0\nPathGraph=title.bmp\n") + TwoQuestions, true);
    Open("", server.Unc(Lab() + QStringLiteral("\\lesson.fkv")));
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral(u"Тема"));
    // The unusual size of 40 by 30 shows that it is this picture that was loaded.
    EXPECT_EQ(Ui().TitleImage->Picture().size(), QSize(40, 30));
}

TEST_F(ShareWindowTest, AfterARunFromTheShareTheCurrentExamReloadsUntilAnotherSubjectHasStarted) {
    ASSERT_EQ(ConnectNetworkShare(server.Unc(), server.User(), server.Password()), 0);
    ASSERT_TRUE(QDir().mkpath(server.Local(Lab() + QStringLiteral("/other"))));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // Both directories hold files of the same names, so a reload is told apart by the full path in
    // ExamFile.
    for (const char* place : {"/", "/other/"}) {
        ASSERT_TRUE(picture.save(server.Local(Lab() + QLatin1String(place) + QStringLiteral("title.bmp")), "BMP"));
        test::WriteQuestionFile(server.Local(Lab() + QLatin1String(place) + QStringLiteral("lesson.fkv")),
                                std::string("[Setup]\nSaveJuornal=0\nPathGraph=title.bmp\n") + TwoQuestions, true);
    }
    // Dropped so that the account in the manager file has to open the share from here on.
    DisconnectNetworkShare(server.Unc());
    // Two subjects in two directories of one share, each entry with the share's account.
    const QString first = server.Unc(Lab() + QStringLiteral("\\lesson.fkv"));
    const QString second = server.Unc(Lab() + QStringLiteral("\\other\\lesson.fkv"));
    // Completes an entry of the form name@path@user@password, one to a line.
    const std::string account = "@" + server.User() + "@" + server.Password() + "\n";
    test::WriteManagerFile(Path(QStringLiteral("lab.fqm")),
                           "Первый@" + first.toStdString() + account + "Второй@" + second.toStdString() + account);
    Program().StartFilePath = Path(QStringLiteral("lab.fqm"));
    // Answers are queued before the call that opens the manager. The numbers count entries from 0,
    // and -1 leaves without choosing.
    test::AnswerManagers({0});
    const std::optional<QString> chosen = ChooseSubject(*services);
    ASSERT_EQ(chosen, first);
    Program().ManagerUsed = true;
    Open("", *chosen);
    ASSERT_TRUE(window->isVisible());
    // These exams keep no journal and have no registration page, so two presses lead straight to
    // the first question.
    const auto finishRun = [this] {
        Ui().NextButton->click();
        Ui().NextButton->click();
        Answer(1);
        Answer(1);
        ASSERT_EQ(Ui().Pages->currentIndex(), PageResult);
    };
    // Checks that the window is back on the title page of the given exam without any box shown.
    // The callers must have emptied the recorded boxes before.
    const auto reloaded = [this](const QString& exam) {
        QCoreApplication::processEvents();
        ASSERT_TRUE(window->isVisible());
        EXPECT_EQ(window->ExamFile, exam);
        EXPECT_EQ(Ui().Pages->currentIndex(), PageTitle);
        EXPECT_EQ(Ui().TitleImage->Picture().size(), QSize(40, 30)) << "the picture beside it is read from the share";
        EXPECT_TRUE(boxes.records.empty()) << (boxes.records.empty() ? "" : boxes.records[0].Text);
    };
    finishRun();

    // "Конец", then staying: the share stays too.
    boxes.answers.push_back(false);
    Ui().NextButton->click();
    ASSERT_TRUE(window->isVisible());
    // The closing question was recorded, and reloaded expects no boxes at all.
    boxes.records.clear();
    // The manager left without a subject: the current exam is loaded again from the share.
    test::AnswerNewRun(false, true);
    // Queued before the press, because the dialogs it opens are answered inside the click.
    test::AnswerManagers({-1});
    Ui().NewRunButton->click();
    reloaded(first);

    // The other directory of the same share started, then the manager left after its run: the share that
    // served the first subject serves the second too, and is not released under it.
    finishRun();
    test::AnswerNewRun(false, true);
    test::AnswerManagers({1});
    Ui().NewRunButton->click();
    // From here the second subject is the current exam, so leaving the manager after its run must
    // bring back this one and not the first.
    reloaded(second);
    finishRun();
    test::AnswerNewRun(false, true);
    test::AnswerManagers({-1});
    Ui().NewRunButton->click();
    reloaded(second);
    EXPECT_FALSE(server.LogsContain(server.Password()));
}

} // namespace
} // namespace kavro
