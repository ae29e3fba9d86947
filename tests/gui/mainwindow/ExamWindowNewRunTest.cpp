// The new-run button with its dialog and the subject manager, on the demo manager file of the build.
#include "gui/mainwindow/ExamWindow.h"

#include "../ModalAnswer.h"
#include "NewRunAnswers.h"
#include "gui/dialogs/MessageBoxes.h"
#include "gui/widgets/RadioGroup.h"
#include "gui/widgets/TitleText.h"
#include "support/ExamFiles.h"
#include "support/QuietServices.h"
#include "util/ProgramValues.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kavro {
namespace {

// The demo files lie below the directory the build passes in as KAVRO_RUN_DIR.
const QString Examples = QStringLiteral(KAVRO_RUN_DIR "/examples/");

// Drives a real window through whole runs. Dialogs are answered by helpers that have to be armed
// before the click that opens them, because that click does not return until they are closed.
class NewRunWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        test::UseProgramDir(dir.path());
    }
    // A test that stopped at a failed ASSERT can leave its window open in the middle of a run; the
    // flag lets it close without a question.
    void TearDown() override {
        if (window && window->isVisible()) {
            window->CloseWithoutAsking = true;
            window->close();
        }
    }

    // The exam file and the generator are set before LoadExam, which uses them. The returned
    // reference is good until the next Open, which replaces the window.
    ExamWindow& Open(const QString& exam) {
        window = std::make_unique<ExamWindow>(ServicesOf(services));
        window->ExamFile = exam;
        window->Generator = &random;
        window->resize(1024, 768);
        window->show();
        window->LoadExam();
        QCoreApplication::processEvents();
        return *window;
    }
    ExamWindowUi& Ui() { return window->Ui(); }
    int Page() { return Ui().Pages->currentIndex(); }

    // Answers every question with its first answer until the result page.
    void RunToTheEnd() {
        // Pages without answers, such as the title or registration, are passed by the click on
        // Next alone. The limit of 40 steps ends a run that gets stuck, and the check after the
        // loop then reports it.
        for (int step = 0; step < 40 && Page() != PageResult; ++step) {
            if (Page() == PageTextAnswers)
                Ui().TextRadio[0]->click();
            else if (Page() == PagePictureAnswers)
                Ui().PictureRadio[0]->click();
            else if (Page() == PagePictureQuestion)
                Ui().AnswerList->Item(0)->click();
            Ui().NextButton->click();
        }
        ASSERT_EQ(Page(), PageResult);
        ASSERT_TRUE(Ui().NewRunButton->isVisible());
    }

    QTemporaryDir dir;
    MessageBoxSeam boxes;
    Random random{11};
    std::shared_ptr<test::QuietServices> services = std::make_shared<test::QuietServices>();
    // Declared last and so destroyed first, while the generator and the services it was given
    // still exist.
    std::unique_ptr<ExamWindow> window;
};

TEST_F(NewRunWindowTest, TheDemoManagerRunsOneSubjectAndThenAnother) {
    Program().StartFilePath = Examples + QStringLiteral("subjects.fqm");
    // The number is the entry to choose, counted from 0: entry 1 of the demo file is the science
    // subject, entry 0 the arithmetic one chosen further down.
    test::AnswerManagers({1}, 0);
    const std::optional<QString> chosen = ChooseSubject(*services);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, Examples + QStringLiteral("plain\\science.fkv"));
    // Set by hand, because ChooseSubject is called directly here and the new-run dialog offers the
    // manager just while this is true.
    Program().ManagerUsed = true;

    ExamWindow& w = Open(*chosen);
    EXPECT_EQ(Ui().SubjectText->text(), QStringLiteral("Короткая проверка"));
    RunToTheEnd();

    // The first answer says whether the examinee stays, the second whether the manager is called.
    test::AnswerNewRun(false, true);
    test::AnswerManagers({0}, 1);
    // The dialog, the manager and the loading of the chosen subject are all done when this click
    // returns, so the new title page can be checked at once.
    Ui().NewRunButton->click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.ExamFile, Examples + QStringLiteral("arithmetic.fkv"));
    EXPECT_EQ(Page(), PageTitle);
    EXPECT_EQ(Ui().SubjectText->text(), QStringLiteral("Устный счёт"));
    EXPECT_EQ(w.Settings.LastQuestion, 1);
    RunToTheEnd();
    EXPECT_TRUE(boxes.records.empty());
}

TEST_F(NewRunWindowTest, TheCurrentSubjectKeepsItsOrderAndTheExamineeWhenAsked) {
    // AnRand=1 asks for a random order, and AllZ=4 is the index of the last of five questions, V0
    // to V4. Five questions have 120 possible orders, so a reshuffle would hardly go unnoticed.
    test::WriteQuestionFile(dir.filePath(QStringLiteral("exam.fkv")),
                            "[Setup]\nSaveJuornal=1\nSpisok=0\nAnRand=1\nAllZ=4\nOc=Оценка:\n"
                            "[V0]\nVopros=a\nAllW=2\nCorNo=1\nS1=x\nS2=y\n[V1]\nVopros=b\nAllW=2\nCorNo=1\nS1=x\nS2=y\n"
                            "[V2]\nVopros=c\nAllW=2\nCorNo=1\nS1=x\nS2=y\n[V3]\nVopros=d\nAllW=2\nCorNo=1\nS1=x\nS2=y\n"
                            "[V4]\nVopros=e\nAllW=2\nCorNo=1\nS1=x\nS2=y\n",
                            true);
    ExamWindow& w = Open(dir.filePath(QStringLiteral("exam.fkv")));
    // A copy, taken before the new run could change the window's own order.
    const auto order = w.Run.QuestionOrder;
    // One click leaves the title page and one the instructions.
    Ui().NextButton->click();
    Ui().NextButton->click();
    ASSERT_EQ(Page(), PageRegistration);
    Ui().GroupField->setEditText(QStringLiteral("Группа 1"));
    Ui().NameField->setEditText(QStringLiteral("Иванов"));
    RunToTheEnd();

    // Cancel: the result page stays as it was.
    test::AnswerNextModal<NewRunDialog>([](NewRunDialog& dialog) {
        EXPECT_FALSE(dialog.ManagerExamChoice->isEnabled()) << "started on an exam file: no manager";
        EXPECT_TRUE(dialog.SameExamChoice->isChecked());
        dialog.CancelButton->click();
    });
    Ui().NewRunButton->click();
    EXPECT_EQ(Page(), PageResult);
    EXPECT_TRUE(Ui().NewRunButton->isVisible());

    test::AnswerNewRun(true, false);
    Ui().NewRunButton->click();
    EXPECT_EQ(Page(), PageTitle);
    EXPECT_TRUE(Program().KeepExaminee);
    EXPECT_EQ(w.Run.QuestionOrder, order) << "the same subject keeps its question order";
    EXPECT_EQ(Ui().GroupField->currentText(), QStringLiteral("Группа 1"));
    EXPECT_EQ(Ui().NameField->currentText(), QStringLiteral("Иванов"));

    // Armed before the run is answered: the helper waits for the dialog, which opens at the click
    // after RunToTheEnd.
    test::AnswerNewRun(false, false);
    RunToTheEnd();
    Ui().NewRunButton->click();
    EXPECT_EQ(Page(), PageTitle);
    EXPECT_TRUE(Ui().NameField->currentText().isEmpty()) << "a new examinee starts with empty fields";
}

// Giving up on the manager must not end the session: the same exam file is read again and its
// title page shown.
TEST_F(NewRunWindowTest, LeavingTheManagerWithoutASubjectReloadsTheCurrentOne) {
    Program().StartFilePath = Examples + QStringLiteral("subjects.fqm");
    Program().ManagerUsed = true;
    ExamWindow& w = Open(Examples + QStringLiteral("arithmetic.fkv"));
    RunToTheEnd();
    w.Settings.SubjectTitle.clear(); // changed in memory: only a reload brings it back
    test::AnswerNewRun(false, true);
    // An entry of -1 leaves the manager without a choice.
    test::AnswerManagers({-1});
    Ui().NewRunButton->click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.ExamFile, Examples + QStringLiteral("arithmetic.fkv"));
    EXPECT_EQ(Page(), PageTitle);
    EXPECT_FALSE(w.Settings.SubjectTitle.empty());
    // Qt's default has to be in force again, or closing the last window would no longer end the
    // program.
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
}

TEST_F(NewRunWindowTest, ASubjectThatCannotBeOpenedAfterARunIsReportedAndTheManagerOfferedAgain) {
    // Builds the smallest exam, one question with two answers. The extra setup text goes in before
    // [V0], so its keys still belong to [Setup].
    const auto exam = [](const char* title, const char* setup = "") {
        return std::string("[Setup]\nSaveJuornal=0\nAllZ=0\nCEdit=") + title + "\n" + setup +
               "[V0]\nVopros=a\nAllW=2\nCorNo=1\nS1=x\nS2=y\n";
    };
    test::WriteQuestionFile(dir.filePath(QStringLiteral("first.fkv")), exam("Первый"), true);
    test::WriteQuestionFile(dir.filePath(QStringLiteral("second.fkv")), exam("Второй"), true);
    test::WriteQuestionFile(dir.filePath(QStringLiteral("expired.fkv")),
                            exam("Старый", "TrueLimDate=1\nLimDate=1/1/01\n"), true);
    test::WriteQuestionFile(dir.filePath(QStringLiteral("nosetup.fkv")), "[V0]\nVopros=a\n", true);
    QFile damaged(dir.filePath(QStringLiteral("damaged.ukv")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a container at all");
    damaged.close();
    std::string lines;
    // The order gives each file its entry number for the answers below: first 0, missing 1,
    // damaged 2, nosetup 3, expired 4, second 5. Each line is a title and a path, separated by an
    // at sign.
    for (const char* name : {"first.fkv", "missing.fkv", "damaged.ukv", "nosetup.fkv", "expired.fkv", "second.fkv"})
        lines += std::string(name) + "@" + dir.filePath(QLatin1String(name)).toStdString() + "\n";
    test::WriteManagerFile(dir.filePath(QStringLiteral("lab.fqm")), lines);
    Program().StartFilePath = dir.filePath(QStringLiteral("lab.fqm"));
    Program().ManagerUsed = true;
    ExamWindow& w = Open(dir.filePath(QStringLiteral("first.fkv")));
    RunToTheEnd();

    // Every broken entry in turn, then the manager left: the current subject is loaded again.
    test::AnswerNewRun(false, true);
    test::AnswerManagers({1, 2, 3, 4, -1});
    Ui().NewRunButton->click();
    // Lets queued events run, a close among them, before the window is checked for still being
    // there.
    QCoreApplication::processEvents();
    ASSERT_TRUE(w.isVisible()) << "the lab's session goes on";
    EXPECT_FALSE(w.CloseWithoutAsking);
    EXPECT_EQ(w.ExamFile, dir.filePath(QStringLiteral("first.fkv")));
    EXPECT_EQ(Page(), PageTitle);
    EXPECT_EQ(Ui().SubjectText->text(), QStringLiteral("Первый"));
    std::vector<std::string> shown;
    for (const MessageBoxRecord& box : boxes.records) {
        EXPECT_EQ(box.Kind, MessageBoxKind::Error);
        shown.push_back(box.Text);
    }
    // Four entries were refused but three boxes are expected, in the order the entries were tried.
    EXPECT_EQ(shown,
              (std::vector<std::string>{"Cannot open file " + dir.filePath(QStringLiteral("missing.fkv")).toStdString(),
                                        "The data are damaged.", "I can not read section of initialization."}))
        << "an expired subject is refused without a box, as at the start";
    // Shows that the reloaded subject can really be run to its end, which also brings back the
    // new-run button needed next.
    RunToTheEnd();

    // A broken entry, then a good one: that one runs.
    boxes.records.clear();
    test::AnswerNewRun(false, true);
    // Entry 2 is the damaged file and gives the one box; entry 5 then loads.
    test::AnswerManagers({2, 5});
    Ui().NewRunButton->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(w.isVisible());
    EXPECT_EQ(boxes.records.size(), 1u);
    EXPECT_EQ(w.ExamFile, dir.filePath(QStringLiteral("second.fkv")));
    EXPECT_EQ(Ui().SubjectText->text(), QStringLiteral("Второй"));
    RunToTheEnd();
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
}

} // namespace
} // namespace kavro
