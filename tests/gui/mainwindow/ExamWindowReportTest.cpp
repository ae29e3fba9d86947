// The detail button of the result page through the real main window.
#include "gui/mainwindow/ExamWindow.h"

#include "../ModalAnswer.h"
#include "gui/dialogs/MessageBoxes.h"
#include "gui/dialogs/NewRunDialog.h"
#include "support/ExamFiles.h"
#include "support/FixedClock.h"
#include "support/Unrtf.h"
#include "texts/Cp1251.h"
#include "util/ProgramValues.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace kavro {
namespace {

std::string Utf8(const QString& text) {
    return text.toStdString();
}

// The examinee's home for one test: the documents folder is its Documents.
class ScopedHome {
public:
    // The old values are taken in the initializer list, before the body overwrites them. This
    // object must therefore exist before any code that looks up the documents folder.
    explicit ScopedHome(const QString& home) : oldHome(qgetenv("HOME")), oldConfig(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    }
    ~ScopedHome() {
        qputenv("HOME", oldHome);
        qputenv("XDG_CONFIG_HOME", oldConfig);
    }

private:
    QByteArray oldHome, oldConfig;
};

// Each test gets a fresh program folder, a fresh home and a loaded exam of two questions.
// FinishRun takes that exam to its result page; from there the first press of the report button
// shows the report and later presses save it. The clock moves only when a test moves it, so the
// times in a report are exact.
class ReportWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(home.isValid());
        test::UseProgramDir(dir.path());
        // The right answers sit at different places, 2 of 3 and then 1 of 2, so a report that
        // marked a fixed position would not pass.
        test::WriteQuestionFile(dir.filePath(QStringLiteral("exam.fkv")),
                                "[Setup]\nSaveJuornal=0\nAnRand=0\nYesResult=1\nAllZ=1\nCEdit=Химия\n"
                                "[V0]\nVopros=Первый?\nAllW=3\nCorNo=2\nS1=а\nS2=б\nS3=в\n"
                                "[V1]\nVopros=Второй?\nAllW=2\nCorNo=1\nS1=да\nS2=нет\n",
                                false);
        window = std::make_unique<ExamWindow>();
        window->ExamFile = dir.filePath(QStringLiteral("exam.fkv"));
        window->Time = &clock;
        // Stands in for the file dialog: it counts how often a file is asked for and returns
        // whatever path the test has set. While savePath is empty, the call acts as a cancelled
        // dialog.
        window->ChooseReportFile = [this] {
            ++dialogs;
            return savePath;
        };
        window->resize(1024, 768);
        window->show();
        window->LoadExam();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        // Without this flag the close could stop at a question nobody answers.
        window->CloseWithoutAsking = true;
        window->close();
    }

    ExamWindowUi& Ui() { return window->Ui(); }
    // Answers the shown question right or wrong, taking the time given.
    void Answer(bool right, int seconds) {
        const int correct = window->Run.CurrentCorrect;
        // Time is kept in days, hence the division by 86400. The clock has to move before the
        // clicks, because the time of the answer is taken when the question is left.
        clock.Time += seconds / 86400.0;
        // CurrentCorrect counts from 1 and TextRadio from 0, so correct - 1 is the right button.
        // The index correct % 2 always differs from it in parity: for correct = 1 it gives button
        // 1, for correct = 2 button 0. Both exist in any question with two answers.
        Ui().TextRadio[right ? correct - 1 : correct % 2]->click();
        Ui().NextButton->click();
    }
    // A failed ASSERT here leaves only this helper, and the calling test carries on.
    void FinishRun() {
        Ui().NextButton->click(); // title
        Ui().NextButton->click(); // instructions
        Answer(true, 12);
        Answer(false, 65);
        ASSERT_EQ(Ui().Pages->currentIndex(), PageResult);
    }
    QString Report() { return Ui().ReportView->toPlainText(); }

    QTemporaryDir dir;
    QTemporaryDir home; ///< the examinee's: reports go to its Documents
    // Declared after home, whose path it reads. Members are destroyed in reverse order, so the
    // environment is restored before the folder is removed.
    ScopedHome scopedHome{home.path()};
    QString Documents(const QString& name) const { return home.filePath(QStringLiteral("Documents/") + name); }
    MessageBoxSeam boxes;
    test::FixedClock clock{QDate(2026, 12, 22)};
    QString savePath;
    int dialogs = 0;
    // Last on purpose: the window holds a pointer to clock and a callback into this fixture, so it
    // must be destroyed before them.
    std::unique_ptr<ExamWindow> window;
};

TEST_F(ReportWindowTest, TheReportIsSavedOnlyInTheExamineesDocumentsFolder) {
    QFile journal(dir.filePath(QStringLiteral("Journal.fqj")));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.write("05/03/06@10@Ivanov@1@11@100@5@\r\n");
    journal.close();
    FinishRun();
    // This press only shows the report; the presses in the loop are the ones that save.
    Ui().ReportButton->click();
    // An existing file, a new file in the program folder, and a path that begins inside Documents
    // but climbs out through "..", which a plain prefix comparison would let through.
    for (const QString& target : {dir.filePath(QStringLiteral("Journal.fqj")), dir.filePath(QStringLiteral("x.rtf")),
                                  home.filePath(QStringLiteral("Documents/../../Journal.fqj"))}) {
        boxes.records.clear();
        savePath = target;
        Ui().ReportButton->click();
        ASSERT_EQ(boxes.records.size(), 1u) << target.toStdString();
        EXPECT_NE(boxes.records[0].Text.find(test::Cp1251Text("только в папке документов")), std::string::npos);
    }
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    EXPECT_EQ(journal.readAll(), QByteArray("05/03/06@10@Ivanov@1@11@100@5@\r\n")) << "the journal untouched";
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.rtf"))));

    boxes.records.clear();
    savePath = home.filePath(QStringLiteral("Documents/report.rtf"));
    Ui().ReportButton->click();
    // Nothing in the fixture creates Documents, so this save also needs the folder to be made on
    // the way.
    EXPECT_TRUE(boxes.records.empty());
    EXPECT_TRUE(QFile::exists(savePath));
}

TEST_F(ReportWindowTest, AKioskSavesTheReportWithoutADialogUnderANameOfItsOwn) {
    test::WriteQuestionFile(
        dir.filePath(QStringLiteral("exam.fkv")),
        "[Setup]\nSaveJuornal=0\nAnRand=0\nYesResult=1\nAllZ=1\nVisiTackBar=1\n"
        "[V0]\nVopros=a\nAllW=2\nCorNo=1\nS1=x\nS2=y\n[V1]\nVopros=b\nAllW=2\nCorNo=1\nS1=x\nS2=y\n",
        false);
    // Loads the rewritten exam into the window that SetUp already opened; the new file adds
    // VisiTackBar=1.
    window->LoadExam();
    QCoreApplication::processEvents();
    FinishRun();
    Ui().ReportButton->click();
    // Second and third presses: two saves on the same date, which must give two files.
    Ui().ReportButton->click();
    Ui().ReportButton->click();
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(boxes.records.empty());
    // entryList sorts by name, and a space comes before a dot, so the file numbered 2 is listed
    // first.
    EXPECT_EQ(QDir(home.filePath(QStringLiteral("Documents"))).entryList(QDir::Files),
              (QStringList{QStringLiteral("Report 2026-12-22 2.rtf"), QStringLiteral("Report 2026-12-22.rtf")}));
}

TEST_F(ReportWindowTest, FirstPressShowsTheReportNextPressesSaveItAsRtf) {
    FinishRun();
    EXPECT_TRUE(Ui().ReportView->isHidden());
    ASSERT_TRUE(Ui().ReportButton->isEnabled());

    Ui().ReportButton->click();
    EXPECT_TRUE(window->ReportShown);
    EXPECT_FALSE(Ui().ReportView->isHidden());
    EXPECT_TRUE(Ui().ReportButton->isEnabled());
    EXPECT_EQ(Utf8(Ui().ReportButton->text()), "Сохранить");
    EXPECT_EQ(dialogs, 0);
    const QString shown = Report();
    // Formatted through the same locale call instead of a fixed string, so the test does not
    // depend on the machine's regional settings.
    const QString date = QLocale().toString(QDate(2026, 12, 22), QLocale::ShortFormat);
    // The answers took 12 and 65 seconds, 77 together, so a clock that starts at noon ends at
    // 12:01:17, and the second answer reads 01:05.
    for (const QString& part :
         {QStringLiteral(u"Химия"), QStringLiteral(u" - ") + date + QStringLiteral(u" - 12:01:17"),
          QStringLiteral(u"Вопрос № 1\nВопрос: Первый?\nОтветы:\n1. [-][ ] а\n2. [+][*] б"),
          QStringLiteral(u"Ответ: верен\nВремя на ответ -  00:12"), QStringLiteral(u"Вопрос № 2"),
          QStringLiteral(u"Ответ: неверен\nВремя на ответ -  01:05")})
        EXPECT_TRUE(shown.contains(part)) << Utf8(part) << "\nin\n" << Utf8(shown);

    // The view shows the runs' attributes: the wrong verdict in red, the heading bold.
    QTextCursor wrong = Ui().ReportView->document()->find(QStringLiteral(u"неверен"));
    // A null cursor means the text was not found. The first verdict, "верен", does not contain the
    // searched word, so the match is the second question's.
    ASSERT_FALSE(wrong.isNull());
    // The cursor stands at the end of the match, and charFormat gives the format of the character
    // just before it, the last letter of the word.
    EXPECT_EQ(wrong.charFormat().foreground().color(), QColor(255, 0, 0));
    QTextCursor heading = Ui().ReportView->document()->find(QStringLiteral(u"Вопрос № 2"));
    ASSERT_FALSE(heading.isNull());
    EXPECT_EQ(heading.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(heading.charFormat().foreground().color(), QColor(0, 128, 0));

    // Cancelling the dialog writes nothing and keeps the report as it is.
    Ui().ReportButton->click();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(Report(), shown);

    savePath = Documents(QStringLiteral("saved.rtf"));
    Ui().ReportButton->click();
    EXPECT_EQ(dialogs, 2);
    ASSERT_TRUE(QFile::exists(savePath));
    const QString read = test::UnrtfText(savePath);
    EXPECT_TRUE(read.contains(QStringLiteral(u"2. [+][*] б"))) << Utf8(read);
    EXPECT_TRUE(read.contains(QStringLiteral(u"Ответ: неверен"))) << Utf8(read);
    EXPECT_EQ(Report(), shown) << "saving does not rebuild the report";
}

// The save throws from inside the button's slot: the slot's own guard shows the error, the click returns
// to its caller, and the window saves on the next press.
TEST_F(ReportWindowTest, AFailedSaveIsShownInAnErrorBoxAndTheWindowGoesOn) {
    FinishRun();
    Ui().ReportButton->click();
    ASSERT_TRUE(window->ReportShown);

    // 304 characters with the extension, above the usual limit of 255 bytes. The path lies in
    // Documents, so it passes the folder check and fails only when the file is created.
    savePath = Documents(QString(300, QLatin1Char('r')) + QStringLiteral(".rtf")); // a name no file system takes
    Ui().ReportButton->click();
    ASSERT_EQ(boxes.records.size(), 1u);
    EXPECT_EQ(boxes.records[0].Kind, MessageBoxKind::Error);
    EXPECT_EQ(boxes.records[0].Text, "Cannot create file " + ToCp1251(savePath));
    EXPECT_TRUE(Ui().ReportButton->isEnabled());
    EXPECT_TRUE(window->isVisible());

    savePath = Documents(QStringLiteral("report.rtf"));
    Ui().ReportButton->click();
    // Still the one box from the failed save: the second save reported nothing.
    EXPECT_EQ(boxes.records.size(), 1u);
    EXPECT_TRUE(QFile::exists(savePath));
}

TEST_F(ReportWindowTest, ANewRunHidesTheReportAndRestoresTheButton) {
    FinishRun();
    Ui().ReportButton->click();
    ASSERT_TRUE(window->ReportShown);
    // Has to be armed before the click, which does not return until the dialog closes. The timer
    // fires inside the dialog's own event loop and presses OK there.
    test::AnswerNextModal<NewRunDialog>([](NewRunDialog& dialog) { dialog.OkButton->click(); });
    Ui().NewRunButton->click();
    EXPECT_FALSE(window->ReportShown);
    EXPECT_TRUE(Ui().ReportView->isHidden());
    EXPECT_FALSE(Ui().ReportButton->isEnabled());
    EXPECT_EQ(Utf8(Ui().ReportButton->text()), "Подробно...");
}

TEST_F(ReportWindowTest, TheReportTextOfAnUnfinishedRunHoldsItsAnswerTimes) {
    // Passes the title and instructions by hand, since FinishRun would answer both questions.
    Ui().NextButton->click();
    Ui().NextButton->click();
    Answer(true, 12);
    // The end time is passed in and the clock itself stays put, so the second question gets 5
    // seconds.
    AbandonRun(window->Run, clock.Time + 5 / 86400.0); // closed five seconds into the second question
    ASSERT_TRUE(window->Run.Unfinished);
    // Compares the whole text, so anything beyond the two times, such as a heading or a verdict,
    // would fail the test.
    EXPECT_EQ(window->BuildReportText().PlainText(), "00:12\r\n00:05\r\n");
}

} // namespace
} // namespace kavro
