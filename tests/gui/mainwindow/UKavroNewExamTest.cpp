// The new-run button with its dialog and the subject manager, on the demo manager file of the build.
#include "gui/mainwindow/UKavro.h"

#include "../ModalAnswer.h"
#include "gui/dialogs/UError.h"
#include "gui/dialogs/UMenager.h"
#include "gui/dialogs/UNewExam.h"
#include "gui/widgets/RadioGroup.h"
#include "support/ExamFiles.h"
#include "support/QuietServices.h"
#include "util/ProgramValues.h"

#include <QComboBox>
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

// Ends in a slash, so file names are appended to it directly. KAVRO_RUN_DIR must be a string
// literal, because it is joined to the rest at compile time.
const QString Examples = QStringLiteral(KAVRO_RUN_DIR "/examples/");

class NewExamTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        test::UseProgramDir(dir.path());
    }
    void TearDown() override {
        // The window is null when a test stopped before Open. The flag has to be set before
        // close(), which is when it counts.
        if (window && window->isVisible()) {
            window->CloseWithoutAsking = true;
            window->close();
        }
    }

    // Answers the next subject manager: subject group `subjectGroup`, then subject `row`, then Start;
    // a row of -1 cancels.
    static void AnswerManager(int subjectGroup, int row) {
        // The lambda runs only when the dialog opens, after this function has returned, so it
        // captures both numbers by value. The group is set before the row because the row counts
        // within that group: (1, 0) is the first subject of the second group.
        test::AnswerNextModal<TFmMenKV>([subjectGroup, row](TFmMenKV& manager) {
            manager.ComboBox1->setCurrentIndex(subjectGroup);
            if (row < 0) {
                manager.ButCancel->click();
                return;
            }
            manager.CheckListBox1->setCurrentRow(row);
            manager.ButStart->click();
        });
    }
    // Has to be called before the click on ButNew, which does not return until the dialog is
    // answered. (false, true) clicks RB11 and RB21: a new examinee and the manager.
    static void AnswerNewExam(bool keepExaminee, bool manager) {
        test::AnswerNextModal<TFmNewExam>([keepExaminee, manager](TFmNewExam& dialog) {
            (keepExaminee ? dialog.RB12 : dialog.RB11)->click();
            (manager ? dialog.RB21 : dialog.RB22)->click();
            dialog.ButOk->click();
        });
    }

    // The file and the generator are set before LoadExam, which works with them. The reference
    // stays valid until the next Open, which replaces the window.
    TFmKV& Open(const QString& exam) {
        window = std::make_unique<TFmKV>(ServicesOf(services));
        window->ExamFile = exam;
        window->Generator = &random;
        window->resize(1024, 768);
        window->show();
        window->LoadExam();
        QCoreApplication::processEvents();
        return *window;
    }
    MainWindowUi& Ui() { return window->Ui(); }
    int Page() { return Ui().Notebook->currentIndex(); }

    // Answers every question with its first answer until the result page.
    void RunToTheEnd() {
        // Pages without a question, such as the title, get only the click on ButNext. The limit of
        // 40 steps turns a page that never advances into a failed check below instead of an
        // endless loop.
        for (int step = 0; step < 40 && Page() != PageResult; ++step) {
            if (Page() == PageTextAnswers)
                Ui().TextRadio[0]->click();
            else if (Page() == PagePictureAnswers)
                Ui().PictureRadio[0]->click();
            else if (Page() == PagePictureQuestion)
                Ui().AnswerList->Item(0)->click();
            Ui().ButNext->click();
        }
        // A fatal failure here leaves only this helper; the calling test goes on with its next
        // line.
        ASSERT_EQ(Page(), PageResult);
        ASSERT_TRUE(Ui().ButNew->isVisible());
    }

    QTemporaryDir dir;
    MessageBoxSeam boxes;
    // A fixed seed gives each test the same sequence of random numbers.
    Random random{11};
    std::shared_ptr<test::QuietServices> services = std::make_shared<test::QuietServices>();
    // Declared last, so it is destroyed first, while the generator it points to still exists.
    std::unique_ptr<TFmKV> window;
};

TEST_F(NewExamTest, TheDemoManagerRunsOneSubjectAndThenAnother) {
    Program().StartFilePath = Examples + QStringLiteral("subjects.fqm");
    AnswerManager(0, 1);
    const std::optional<QString> chosen = ChooseSubject(*services);
    ASSERT_TRUE(chosen.has_value());
    // The literal stands for a single backslash: the folder separator comes through unconverted,
    // and Open gets the path in this form.
    EXPECT_EQ(*chosen, Examples + QStringLiteral("plain\\science.fkv"));
    Program().ManagerUsed = true;

    TFmKV& w = Open(*chosen);
    EXPECT_EQ(Ui().SubjectLabel->text(), QStringLiteral("Короткая проверка"));
    RunToTheEnd();

    // Both answers are queued before the click, because the dialog and then the manager open
    // inside it.
    AnswerNewExam(false, true);
    AnswerManager(1, 0);
    Ui().ButNew->click();
    EXPECT_TRUE(w.isVisible());
    // The same window now holds the other subject, so the reference w is still good after the
    // change.
    EXPECT_EQ(w.ExamFile, Examples + QStringLiteral("arithmetic.fkv"));
    EXPECT_EQ(Page(), PageTitle);
    EXPECT_EQ(Ui().SubjectLabel->text(), QStringLiteral("Устный счёт"));
    EXPECT_EQ(w.Settings.LastQuestion, 1);
    RunToTheEnd();
    EXPECT_TRUE(boxes.records.empty());
}

TEST_F(NewExamTest, TheCurrentSubjectKeepsItsOrderAndTheExamineeWhenAsked) {
    // Five questions have 120 possible orders, so an order drawn anew would seldom equal the old
    // one by chance.
    test::WriteQuestionFile(dir.filePath(QStringLiteral("exam.fkv")),
                            "[Setup]\nSaveJuornal=1\nSpisok=0\nAnRand=1\nAllZ=4\nOc=Оценка:\n"
                            "[V0]\nVopros=a\nAllW=2\nCorNo=1\nS1=x\nS2=y\n[V1]\nVopros=b\nAllW=2\nCorNo=1\nS1=x\nS2=y\n"
                            "[V2]\nVopros=c\nAllW=2\nCorNo=1\nS1=x\nS2=y\n[V3]\nVopros=d\nAllW=2\nCorNo=1\nS1=x\nS2=y\n"
                            "[V4]\nVopros=e\nAllW=2\nCorNo=1\nS1=x\nS2=y\n",
                            true);
    TFmKV& w = Open(dir.filePath(QStringLiteral("exam.fkv")));
    const auto order = w.Run.QuestionOrder;
    // One click leaves the title page, the other the instructions.
    Ui().ButNext->click();
    Ui().ButNext->click();
    ASSERT_EQ(Page(), PageRegistration);
    // Filled in while the registration page is open; RunToTheEnd then leaves that page with its
    // first click.
    Ui().GroupBox->setEditText(QStringLiteral("Группа 1"));
    Ui().NameBox->setEditText(QStringLiteral("Иванов"));
    RunToTheEnd();

    // Cancel: the result page stays as it was.
    test::AnswerNextModal<TFmNewExam>([](TFmNewExam& dialog) {
        EXPECT_FALSE(dialog.RB21->isEnabled()) << "started on an exam file: no manager";
        EXPECT_TRUE(dialog.RB22->isChecked());
        dialog.ButCancel->click();
    });
    Ui().ButNew->click();
    EXPECT_EQ(Page(), PageResult);
    EXPECT_TRUE(Ui().ButNew->isVisible());

    AnswerNewExam(true, false);
    Ui().ButNew->click();
    EXPECT_EQ(Page(), PageTitle);
    EXPECT_TRUE(Program().KeepExaminee);
    EXPECT_EQ(w.Run.QuestionOrder, order) << "the same subject keeps its question order";
    EXPECT_EQ(Ui().GroupBox->currentText(), QStringLiteral("Группа 1"));
    EXPECT_EQ(Ui().NameBox->currentText(), QStringLiteral("Иванов"));

    // Queued before the run but used only by the click after it, since RunToTheEnd never presses
    // ButNew.
    AnswerNewExam(false, false);
    RunToTheEnd();
    Ui().ButNew->click();
    EXPECT_EQ(Page(), PageTitle);
    EXPECT_TRUE(Ui().NameBox->currentText().isEmpty()) << "a new examinee starts with empty fields";
}

TEST_F(NewExamTest, LeavingTheManagerWithoutASubjectReloadsTheCurrentOne) {
    Program().StartFilePath = Examples + QStringLiteral("subjects.fqm");
    Program().ManagerUsed = true;
    TFmKV& w = Open(Examples + QStringLiteral("arithmetic.fkv"));
    RunToTheEnd();
    w.Settings.SubjectTitle.clear(); // changed in memory: only a reload brings it back
    AnswerNewExam(false, true);
    // The row of -1 presses ButCancel, so no subject is chosen.
    AnswerManager(0, -1);
    Ui().ButNew->click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.ExamFile, Examples + QStringLiteral("arithmetic.fkv"));
    EXPECT_EQ(Page(), PageTitle);
    EXPECT_FALSE(w.Settings.SubjectTitle.empty());
    // This setting belongs to the whole application: left false, closing the last window would no
    // longer end the program.
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
}

} // namespace
} // namespace kavro
