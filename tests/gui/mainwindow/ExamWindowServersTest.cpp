// The main window with the workstation's result-server client, against a server in the test.
#include "gui/mainwindow/ExamWindow.h"

#include "../ModalAnswer.h"
#include "gui/dialogs/NewRunDialog.h"

#include "gui/WorkstationServices.h"
#include "gui/dialogs/MessageBoxes.h"
#include "support/ExamFiles.h"
#include "support/FakeResultServer.h"
#include "util/FileBackends.h"
#include "util/ProgramValues.h"
#include "util/Waiting.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kavro {
namespace {

using test::Cp1251Text;
using test::FakeResultServer;
using test::WaitFor;

// Three questions whose first answer is right; slots 1 and 2 reach the test's server, slot 3 has no address.
const char* const Exam = "[Setup]\nSaveJuornal=1\nSpisok=0\nAnRand=0\nAllZ=2\nCEdit= Физика \n"
                         "InfIP1=1\nIP1=127.0.0.1\nInfIP2=1\nIP2=127.0.0.1\nInfIP3=1\nIP3=\n"
                         "[V0]\nVopros=a\nAllW=2\nCorNo=1\nS1=x\nS2=y\n"
                         "[V1]\nVopros=b\nAllW=2\nCorNo=1\nS1=x\nS2=y\n"
                         "[V2]\nVopros=c\nAllW=2\nCorNo=1\nS1=x\nS2=y\n";

// Joins the window to a WorkstationServices whose client connects to a FakeResultServer owned by
// the test, so that the bytes of each connection can be compared whole. Window and services know
// each other: the window is built from the services, and the services then get a pointer to it and
// put their lights into its Ui. The window is declared last and so goes first, while services and
// server still exist.
class ServersWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        test::UseProgramDir(dir.path());
        // Set before the exam loads, so that no connection is tried on another port. Slots 1 and 2
        // share this port, and the server sees them as connections 0 and 1.
        services->Servers().Port = server.Port();
        test::WriteUniformExam(dir.filePath(QStringLiteral("exam.ukv")), Exam);
        window = std::make_unique<ExamWindow>(ServicesOf(services));
        services->Window = window.get();
        services->ShowIndicatorsIn(window->Ui(), window.get());
        window->ExamFile = dir.filePath(QStringLiteral("exam.ukv"));
        window->resize(1024, 768);
        window->show();
        window->LoadExam();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        // A test may have closed the window itself; only one still open is closed here, without
        // the closing question.
        if (window->isVisible()) {
            window->CloseWithoutAsking = true;
            window->close();
        }
    }

    ExamWindowUi& Ui() { return window->Ui(); }
    void Register() {
        Ui().NextButton->click();
        Ui().NextButton->click();
        ASSERT_EQ(Ui().Pages->currentIndex(), PageRegistration);
        Ui().GroupField->setEditText(QStringLiteral(u"10А"));
        Ui().NameField->setEditText(QStringLiteral(u"Иванов"));
        Ui().NextButton->click();
        ASSERT_EQ(Ui().Pages->currentIndex(), PageTextAnswers);
    }
    void Answer(int displayPosition) {
        Ui().TextRadio[displayPosition - 1]->click();
        Ui().NextButton->click();
    }
    // Slots count from 1, the array from 0. A hidden light counts as not lit whatever colour its
    // style sheet holds.
    bool Lit(int slot, const char* colour) {
        const QFrame* shape = Ui().ServerLight[static_cast<std::size_t>(slot - 1)];
        return shape->isVisible() && shape->styleSheet().contains(QLatin1String(colour));
    }

    QTemporaryDir dir;
    MessageBoxSeam boxes;
    FakeResultServer server;
    std::shared_ptr<WorkstationServices> services = std::make_shared<WorkstationServices>();
    std::unique_ptr<ExamWindow> window;
};

TEST_F(ServersWindowTest, AWholeRunReachesEveryEnabledServerAndTheLightsFollowTheConnections) {
    Register();
    EXPECT_TRUE(Lit(1, "#00ff00"));
    EXPECT_TRUE(Lit(2, "#00ff00"));
    EXPECT_TRUE(Lit(3, "#ff0000")) << "a slot without an address fails at once";
    // Slot 1 is the rightmost light, slot 3 the leftmost.
    EXPECT_GT(Ui().ServerLight[0]->x(), Ui().ServerLight[1]->x());
    EXPECT_GT(Ui().ServerLight[1]->x(), Ui().ServerLight[2]->x());
    // The button moves with the window's size, so the distance is checked at a small and a large
    // one, after the events of the resize have run.
    for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
        window->resize(size);
        QCoreApplication::processEvents();
        EXPECT_LT(Ui().ServerLight[0]->geometry().right(), Ui().NextButton->x()) << "the lights stay clear of the button";
    }

    // Pressing 1, 2, 1 gives right, wrong, right, and the last fields of the three ANSWER0 records
    // below read 1, 0, 1.
    Answer(1);
    Answer(2);
    Answer(1);
    ASSERT_EQ(Ui().Pages->currentIndex(), PageResult);
    // The bytes are compared only after both connections have closed, when nothing more can
    // arrive.
    ASSERT_TRUE(server.WaitClosed(0));
    ASSERT_TRUE(server.WaitClosed(1));
    // Two right answers of three: the grade the default scale gives 67 %.
    const std::string head = Cp1251Text("INFO!!0@Иванов@10А@Физика@3@") + "ANSWER0@0@0@1@ANSWER0@1@1@0@ANSWER0@2@2@1@";
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string received = server.Received(i);
        EXPECT_EQ(received.substr(0, head.size()), head);
        // The grade is taken from the run itself, so the check concerns what is sent and in which
        // order: the result, then the sign-off.
        EXPECT_EQ(received.substr(head.size()), "RESULT0@" + std::to_string(window->Run.Grade) + "@DISCON0@");
    }
    EXPECT_TRUE(Lit(1, "#ff0000"));
    EXPECT_TRUE(boxes.records.empty());

    // Arranged before the click that opens the modal dialog. The new run must then hide the
    // lights, not just recolour them.
    test::AnswerNextModal<NewRunDialog>([](NewRunDialog& dialog) { dialog.OkButton->click(); });
    Ui().NewRunButton->click();
    ASSERT_EQ(Ui().Pages->currentIndex(), PageTitle);
    for (int slot = 1; slot <= 3; ++slot)
        EXPECT_FALSE(Ui().ServerLight[static_cast<std::size_t>(slot - 1)]->isVisible()) << slot;
}

TEST_F(ServersWindowTest, ClosingDuringAQuestionSendsNotFinishedAndABadNumberShowsOneBox) {
    // Set before Register, since the reply goes out as soon as a client connects.
    server.reply = FakeResultServer::Reply::OnConnect;
    server.replyBytes = "NUMBER7\r\n";
    Register();
    Answer(1);
    // The answer is queued first because close() asks its question before it returns.
    boxes.answers.push_back(true); // "Закончить работу с программой?"
    window->close();
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(server.WaitClosed(0));
    ASSERT_TRUE(server.WaitClosed(1));
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(server.Received(i),
                  Cp1251Text("INFO!!0@Иванов@10А@Физика@3@") + "ANSWER0@0@0@1@RESULT0@Not Fin@DISCON0@");
    // Three records are due: the closing question and one error from each of the two connections.
    ASSERT_TRUE(WaitFor([&] { return boxes.records.size() >= 3; }, 1000));
    // Gives a surplus box time to appear, so that the exact comparison below would catch it.
    Pause(50);
    // Only the errors are collected, as the closing question is recorded too. What follows NUMBER
    // is converted with its line end, so "NUMBER7\r\n" leaves '7\r\n', which is not an integer.
    std::vector<std::string> conversions;
    for (const MessageBoxRecord& record : boxes.records) {
        if (record.Kind == MessageBoxKind::Error)
            conversions.push_back(record.Text);
    }
    // One box per connection that sent the bad reply.
    EXPECT_EQ(conversions, (std::vector<std::string>(2, "'7\r\n' is not a valid integer value")));
}

} // namespace
} // namespace kavro
