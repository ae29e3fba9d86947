// The registration page's lists and the journals a whole run writes, through the real main window.
#include "gui/mainwindow/ExamWindow.h"

#include "files/Codec.h"
#include "files/Keys.h"
#include "gui/WorkstationServices.h"
#include "gui/dialogs/MessageBoxes.h"
#include "gui/widgets/ImageView.h"
#include "results/Journals.h"
#include "results/RunRecord.h"
#include "support/ExamFiles.h"
#include "support/FixedClock.h"
#include "texts/Cp1251.h"
#include "util/FileBackends.h"
#include "util/ProgramValues.h"
#include "util/WholeFileWrites.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace kavro {
namespace {

using test::Cp1251Text;
using test::WriteUniformExam;

// Gives the texts as UTF-8 in list order, so they compare directly with the literals in this
// source.
std::vector<std::string> Items(const QComboBox* box) {
    std::vector<std::string> items;
    for (int i = 0; i < box->count(); ++i)
        items.push_back(box->itemText(i).toStdString());
    return items;
}

// Journals are kept in Cp1251; each line is converted to UTF-8 for comparison with the literals
// here.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    ForEachJournalLine(text, [&](std::string_view line) { lines.push_back(FromCp1251(line).toStdString()); });
    return lines;
}

// Three questions whose first answer is the right one.
const char* const ThreeQuestions = "AllZ=2\nCEdit=Тема\n"
                                   "[V0]\nVopros=a\nAllW=2\nCorNo=1\nS1=x\nS2=y\n"
                                   "[V1]\nVopros=b\nAllW=2\nCorNo=1\nS1=x\nS2=y\n"
                                   "[V2]\nVopros=c\nAllW=2\nCorNo=1\nS1=x\nS2=y\n";

// Runs the main window on an exam and journals in a temporary directory. Clock, generator and
// boxes are fixed, so whole journal lines and report names can be compared as text.
class RegistrationWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        test::UseProgramDir(dir.path());
    }
    // Several tests close the window themselves; one still visible here is closed without the
    // question that an unfinished run would raise.
    void TearDown() override {
        if (window && window->isVisible()) {
            window->CloseWithoutAsking = true;
            window->close();
        }
    }

    QString Path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    // Takes UTF-8 and stores Cp1251, replacing the file.
    void WriteCp1251(const char* name, const char* utf8) const { WriteWholeFile(Path(name), Cp1251Text(utf8)); }

    // The text in setup continues the [Setup] section. It may go on with question sections, as
    // ThreeQuestions does, but such a text has to come last: keys placed after it would belong to
    // its last question.
    ExamWindow& Open(const std::string& setup) {
        WriteUniformExam(Path("exam.ukv"), "[Setup]\nSaveJuornal=1\nAnRand=0\n" + setup);
        window = std::make_unique<ExamWindow>(ServicesOf(services));
        window->ExamFile = Path("exam.ukv");
        window->Generator = &random;
        // The fixed date shows as 05/03/06 in journal lines and as 050306 in report names.
        window->Time = &clock;
        // Kept short, so a journal that stays locked is given up on quickly.
        window->RegistrationRetry = {3, 20};
        window->resize(800, 600);
        window->show();
        window->LoadExam();
        QCoreApplication::processEvents();
        return *window;
    }

    /// Journals in the test's directory, and the record of a run whose program died before recording it.
    void LeaveUnrecordedRun() {
        ExamSettings settings;
        settings.JournalDir = dir.path();
        JournalState prepared;
        // The journals have to be prepared before the record is kept. In the other order this call
        // would find the record and write it to the journal itself, and nothing would be left to
        // recover.
        PrepareJournals(settings, prepared);
        JournalEntry left;
        left.Date = QDate(2006, 3, 5);
        left.Marks = "0";
        left.JournalDir = dir.path();
        RunRecorder record;
        // The recorder goes out of scope without recording the run, and its file stays behind, as
        // after a killed program.
        ASSERT_TRUE(record.Keep(WorkstationRecordBase(), left));
    }

    ExamWindowUi& Ui() { return window->Ui(); }
    // Two pages lie before registration, the title and the instructions, so it takes two clicks.
    void ToRegistration() {
        Ui().NextButton->click();
        Ui().NextButton->click();
        ASSERT_EQ(Ui().Pages->currentIndex(), PageRegistration);
    }
    void Choose(QComboBox* box, int index) {
        // Setting the index from code does not emit activated, which Qt keeps for a choice made by
        // the user, so the signal is sent by hand.
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // Delivers the key straight to the widget, whether or not it has the focus.
    void PressEnter(QWidget* target) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(target, &press);
    }
    // Sets the fields without choosing from a list, then goes on. The expected page is that of
    // text answers, so this suits exams whose first question is of that kind.
    void Register(const QString& group, const QString& name) {
        Ui().GroupField->setEditText(group);
        Ui().NameField->setEditText(name);
        Ui().NextButton->click();
        ASSERT_EQ(Ui().Pages->currentIndex(), PageTextAnswers);
    }
    // Positions count from 1 and the buttons from 0: Answer(2) clicks TextRadio[1].
    void Answer(int displayPosition) {
        Ui().TextRadio[displayPosition - 1]->click();
        Ui().NextButton->click();
    }

    QTemporaryDir dir;
    MessageBoxSeam boxes;
    Random random{11};
    test::FixedClock clock{QDate(2006, 3, 5)};
    std::shared_ptr<WorkstationServices> services = std::make_shared<WorkstationServices>();
    // Has to stay the last member: it is destroyed first, while the generator and clock it points
    // to still exist.
    std::unique_ptr<ExamWindow> window;
};

// Without a language file the page keeps its own captions; it shows its picture beside the fields, large
// enough to see and clear of them, on a small screen and a large one.
TEST_F(RegistrationWindowTest, WithoutALanguageFileThePageKeepsItsOwnCaptionsAndPicture) {
    QFile::remove(Path("Language.fll"));
    Open("Spisok=0\nYesPassword=1\n");
    ToRegistration();
    EXPECT_EQ(Ui().GroupLabel->text(), QStringLiteral(u"Группа (класс, организация):"));
    EXPECT_EQ(Ui().NameLabel->text(), QStringLiteral(u"Фамилия, Имя"));
    EXPECT_EQ(Ui().PasswordLabel->text(), QStringLiteral(u"Введите пароль"));
    EXPECT_EQ(Ui().ExamineeFrame->title(), QStringLiteral(u"Данные об экзаменуемом:"));
    for (const QSize screen : {QSize(1024, 768), QSize(1920, 1080)}) {
        window->resize(screen);
        // Lets the layout settle after the resize; the geometry read before that could be the old
        // one.
        QCoreApplication::processEvents();
        ImageView* picture = Ui().RegistrationPicture;
        ASSERT_TRUE(picture->HasPicture());
        EXPECT_TRUE(picture->isVisible());
        EXPECT_GE(picture->height(), 150);
        // The picture and the frame may have different parents, so both areas are mapped to window
        // coordinates before they are compared.
        const QRect pictureArea(picture->mapTo(window.get(), QPoint()), picture->size());
        const QRect frameArea(Ui().ExamineeFrame->mapTo(window.get(), QPoint()), Ui().ExamineeFrame->size());
        EXPECT_FALSE(pictureArea.intersects(frameArea));
        EXPECT_TRUE(window->rect().contains(pictureArea));
    }
}

TEST_F(RegistrationWindowTest, FreeEntryListsTheJournalsExamineesAndTakesTypedOnes) {
    // The first three lines name one examinee, since 10А and 10а, Иванов Иван and ИВАНОВ ИВАН
    // differ in case alone. The lists must show one entry for them, in the spelling that came
    // first.
    WriteCp1251("Journal.fqj", "05/03/06@10А@Иванов Иван@1@1@100@5@\n"
                               "05/03/06@10а@ИВАНОВ ИВАН@1@1@100@5@\n"
                               "05/03/06@10А@Иванов Иван@1@0@0@2@\n"
                               "05/03/06@9Б@Петров@1@0@0@2@\n");
    Open("Spisok=0\n");
    ToRegistration();
    EXPECT_TRUE(Ui().GroupField->isEditable());
    EXPECT_EQ(Items(Ui().GroupField), (std::vector<std::string>{"10А", "9Б"}));
    EXPECT_TRUE(Ui().GroupField->currentText().isEmpty()) << "filling the list chooses nothing";

    Choose(Ui().GroupField, 0);
    EXPECT_EQ(Ui().GroupField->currentText().toStdString(), "10А");
    EXPECT_EQ(Items(Ui().NameField), std::vector<std::string>{"Иванов Иван"});
    // Takes away a list of names that choosing the group may have opened, before a name is chosen
    // from code.
    Ui().NameField->hidePopup();
    Choose(Ui().NameField, 0);
    EXPECT_EQ(Ui().NameField->currentText().toStdString(), "Иванов Иван");

    Ui().GroupField->setEditText(QStringLiteral(u"11В"));
    PressEnter(Ui().GroupField->lineEdit());
    Ui().GroupField->setEditText(QStringLiteral(u"11в"));
    PressEnter(Ui().GroupField->lineEdit());
    // 11В was added by the first Enter. The second, with 11в, finds it when case is ignored and
    // adds nothing.
    EXPECT_EQ(Items(Ui().GroupField), (std::vector<std::string>{"10А", "9Б", "11В"}));
    EXPECT_EQ(Ui().GroupField->currentText().toStdString(), "11в") << "the typed text stays as typed";
    EXPECT_EQ(window->focusWidget(), Ui().NameField);
    Ui().NameField->setEditText(QStringLiteral(u"Сидоров"));
    PressEnter(Ui().NameField->lineEdit());
    EXPECT_EQ(Items(Ui().NameField), (std::vector<std::string>{"Иванов Иван", "Сидоров"}));
    EXPECT_EQ(Ui().Pages->currentIndex(), PageTextAnswers) << "no password field: Enter in the name goes on";
    EXPECT_EQ(Lines(ReadWholeFile(Path("Journal.fqj"))).size(), 4u) << "the page writes no file";
}

// Where the keys of an examinee without a mouse go: into the field under the focus, whatever list is offered.
QWidget* KeyTarget(QWidget* window) {
    // An open popup gets the keys ahead of the window. Sending them to the window's focus widget
    // regardless would bypass the list and hide any key it swallowed.
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    return window->focusWidget();
}

// QTest types Latin letters only.
void Type(QWidget* window, const QString& text) {
    // The target is looked up for each character, because a list can open or close while the text
    // is typed.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(KeyTarget(window), &press);
    }
}

// The focus starts in the group field; the lists offered never take what is typed (they narrow to it);
// one Enter takes the item pointed at and moves to the next field, and from the last field goes on.
TEST_F(RegistrationWindowTest, TheKeyboardAloneFillsThePageAndGoesOn) {
    WriteCp1251("Journal.fqj", "05/03/06@10А@Иванов Иван@1@1@100@5@\n"
                               "05/03/06@9Б@Петров@1@0@0@2@\n"
                               "05/03/06@10Б@Сидоров@1@0@0@2@\n");
    // The pass without passwords ends on the first question; the one with passwords stops at the
    // password field, where an empty entry is refused.
    for (const bool passwords : {false, true}) {
        SCOPED_TRACE(passwords);
        Open(std::string("Spisok=0\n") + (passwords ? "YesPassword=1\n" : "") + ThreeQuestions);
        ToRegistration();
        EXPECT_EQ(window->focusWidget(), Ui().GroupField);
        ASSERT_NE(QApplication::activePopupWidget(), nullptr) << "the groups are offered at once";
        // Of the three groups, 10А and 10Б begin with 10 and 9Б does not, which gives the two
        // completions expected below. Down then points at 10А and Enter takes it.
        QTest::keyClicks(KeyTarget(window.get()), QStringLiteral("10"));
        EXPECT_EQ(Ui().GroupField->currentText(), QStringLiteral("10")) << "typing goes into the field";
        ASSERT_NE(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(Ui().GroupField->completer()->completionCount(), 2) << "the list follows what is typed";
        QTest::keyClick(KeyTarget(window.get()), Qt::Key_Down);
        QTest::keyClick(KeyTarget(window.get()), Qt::Key_Return);
        EXPECT_EQ(Ui().GroupField->currentText(), QStringLiteral(u"10А"));
        EXPECT_EQ(window->focusWidget(), Ui().NameField);
        EXPECT_EQ(Items(Ui().NameField), std::vector<std::string>{"Иванов Иван"});
        Type(window.get(), QStringLiteral(u"Новиков"));
        EXPECT_EQ(Ui().NameField->currentText(), QStringLiteral(u"Новиков"));
        QTest::keyClick(KeyTarget(window.get()), Qt::Key_Return);
        if (passwords) {
            EXPECT_EQ(window->focusWidget(), Ui().PasswordField);
            QTest::keyClick(KeyTarget(window.get()), Qt::Key_Return);
            ASSERT_EQ(boxes.records.size(), 1u) << "the empty password is refused, from the keyboard too";
            EXPECT_EQ(Ui().Pages->currentIndex(), PageRegistration);
            boxes.records.clear();
        } else {
            EXPECT_EQ(Ui().Pages->currentIndex(), PageTextAnswers);
        }
        // Closed before the next pass replaces it; in the pass without passwords a run has already
        // begun, and closing would otherwise ask.
        window->CloseWithoutAsking = true;
        window->close();
    }
}

TEST_F(RegistrationWindowTest, ListOnlyOffersTheExamineeListAndIgnoresEnter) {
    // The last line has no separator: it names a group and no examinee.
    WriteCp1251("JSpisok.fqj", "10А@Андреев\n110@Борисов\n11Б@Волков\n10@Гусев\nОдна группа\n");
    Open("Spisok=1\n");
    ToRegistration();
    EXPECT_FALSE(Ui().GroupField->isEditable());
    ASSERT_EQ(Items(Ui().GroupField), (std::vector<std::string>{"10А", "110", "11Б", "10", "Одна группа"}));
    // Item 3 is the group 10, and the names listed are those of every group whose text contains
    // 10: Андреев from 10А, Борисов from 110 and Гусев from 10 itself. Волков in 11Б is left out.
    Choose(Ui().GroupField, 3);
    EXPECT_EQ(Items(Ui().NameField), (std::vector<std::string>{"Андреев", "Борисов", "Гусев"}));
    Ui().NameField->hidePopup();
    Choose(Ui().GroupField, 4);
    EXPECT_TRUE(Items(Ui().NameField).empty()) << "a group without names";
    Ui().NameField->hidePopup();
    PressEnter(Ui().GroupField);
    EXPECT_EQ(Ui().GroupField->count(), 5) << "nothing is added to a fixed list";
    EXPECT_EQ(window->focusWidget(), Ui().NameField) << "but Enter still moves on";
}

TEST_F(RegistrationWindowTest, AHeldJournalIsGivenUpOnAndTheListsComeWhenItIsFree) {
    WriteCp1251("Journal.fqj", "05/03/06@10А@Иванов@1@1@100@5@\n");
    // Holds the journal the way another workstation's write would, for as long as this pointer
    // lives.
    auto holder = OpenFile(Path("Journal.fqj"), WriteShareRead);
    ASSERT_NE(holder, nullptr);
    Open(std::string("Spisok=0\n") + ThreeQuestions);
    // One warning for the whole load, after which the window goes on without a source for its
    // lists.
    ASSERT_EQ(boxes.records.size(), 1u);
    EXPECT_EQ(boxes.records[0].Kind, MessageBoxKind::Warning);
    EXPECT_NE(FromCp1251(boxes.records[0].Text).indexOf(QStringLiteral(u"журнал результатов")), -1);
    EXPECT_EQ(window->RegistrationSource, nullptr);

    // Closes the file and so frees the journal before the registration page is entered.
    holder.reset();
    ToRegistration();
    EXPECT_EQ(Items(Ui().GroupField), std::vector<std::string>{"10А"}) << "read again when the page is entered";
    // The second reading succeeds, so no further warning joins the first.
    EXPECT_EQ(boxes.records.size(), 1u);
}

TEST_F(RegistrationWindowTest, FinishedAndAbandonedRunsWriteTheirLinesAndReports) {
    Open(std::string("Spisok=0\nYesReport=1\n") + ThreeQuestions);
    EXPECT_TRUE(FileExists(Path("JTema.fqj")));
    EXPECT_TRUE(FileExists(Path("JSpisok.fqj")));
    ToRegistration();
    Register(QStringLiteral(u"10А"), QStringLiteral(u"И.И. Иванов"));
    // The first answer is right for each question, so 1, 2, 1 gives the marks 101 in the result
    // line.
    Answer(1);
    Answer(2);
    Answer(1);
    ASSERT_EQ(Ui().Pages->currentIndex(), PageResult);
    // Percent and grade are taken from the run itself, and before NewRun starts another. The
    // report name drops the slashes of the date and the dots of the name, and ends in a counter.
    const std::string result = "05/03/06@10А@И.И. Иванов@1@101@" + std::to_string(window->Run.Percent) + "@" +
                               std::to_string(window->Run.Grade) + "@1_050306 ИИ Иванов 1.fqr";

    window->NewRun();
    ToRegistration();
    Register(QStringLiteral(u"10А"), QStringLiteral(u"И.И. Иванов"));
    Answer(1);
    // Closing in the middle of a run asks first; the queued yes lets it go ahead.
    boxes.answers.push_back(true);
    window->close();
    EXPECT_FALSE(window->isVisible());

    EXPECT_EQ(Lines(ReadWholeFile(Path("JTema.fqj"))), std::vector<std::string>{"1@exam.ukv@Тема@3@5"});
    // The abandoned run counts its unanswered questions as wrong: one right answer out of three
    // gives 100, with percent and grade written as 0. Its report takes the next number, 2, since
    // the name and date are the same.
    EXPECT_EQ(Lines(ReadWholeFile(Path("Journal.fqj"))),
              (std::vector<std::string>{result, "05/03/06@10А@И.И. Иванов@1@100@0@0@1_050306 ИИ Иванов 2.fqr"}));
    const QString reports = dir.filePath(QStringLiteral("report/"));
    const std::string finished =
        LoadUnscrambledText(reports + QStringLiteral(u"1_050306 ИИ Иванов 1.fqr"), ReportFileKey(), "");
    EXPECT_NE(finished.find(Cp1251Text("И.И. Иванов")), std::string::npos) << "the detailed report, as plain text";
    // An abandoned run's report holds the answer times alone, one line per question.
    const std::string abandoned =
        LoadUnscrambledText(reports + QStringLiteral(u"1_050306 ИИ Иванов 2.fqr"), ReportFileKey(), "");
    const std::vector<std::string> times = Lines(abandoned);
    ASSERT_EQ(times.size(), 3u) << abandoned;
    for (const std::string& line : times)
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d$")).match(QString::fromStdString(line)).hasMatch())
            << line;
}

TEST_F(RegistrationWindowTest, ARunKeepsARecordOfWhatClosingWouldWriteUntilItIsRecorded) {
    Open(std::string("Spisok=0\nYesReport=1\n") + ThreeQuestions);
    const QDir inProgress(dir.filePath(QLatin1String(InProgressDirectoryName)));
    ToRegistration();
    EXPECT_EQ(inProgress.entryList(QDir::Files).size(), 0);
    Register(QStringLiteral(u"10А"), QStringLiteral(u"Иванов"));
    // Records are written in the background, so the directory is read after they are done.
    services->WaitForRecords();
    EXPECT_EQ(inProgress.entryList(QDir::Files).size(), 1) << "from the first question on";
    Answer(1);
    services->WaitForRecords();

    // What a killed program would leave behind: the record as it stands at question 2.
    const QStringList records = inProgress.entryList(QDir::Files);
    ASSERT_EQ(records.size(), 1);
    QFile record(inProgress.filePath(records[0]));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    // The bytes are kept in memory, because the regular close below removes the file.
    const QByteArray left = record.readAll();

    boxes.answers.push_back(true);
    window->close();
    EXPECT_EQ(inProgress.entryList(QDir::Files).size(), 0) << "a recorded abandonment removes it";
    const std::string closed = ReadWholeFile(Path("Journal.fqj"));
    EXPECT_EQ(Lines(closed), std::vector<std::string>{"05/03/06@10А@Иванов@1@100@0@0@1_050306 Иванов 1.fqr"});
    const QString report = QStringLiteral(u"report/1_050306 Иванов 1.fqr");
    const std::string reported = LoadUnscrambledText(dir.filePath(report), ReportFileKey(), "");

    // The same journals as before the close, and the record back: the next start writes what closing did.
    WriteWholeFile(Path("Journal.fqj"), "");
    ASSERT_TRUE(QFile::remove(dir.filePath(report)));
    QFile again(inProgress.filePath(records[0]));
    ASSERT_TRUE(again.open(QIODevice::WriteOnly));
    again.write(left);
    again.close();
    // Fresh settings with just the directory carried over: what the recovery writes has to come
    // from the record, not from the window that made it.
    ExamSettings next;
    next.JournalDir = window->Settings.JournalDir;
    JournalState state;
    PrepareJournals(next, state);
    // Compared byte for byte, encoding and line ends included, with what the regular close wrote.
    EXPECT_EQ(ReadWholeFile(Path("Journal.fqj")), closed);
    EXPECT_EQ(LoadUnscrambledText(dir.filePath(report), ReportFileKey(), ""), reported);
    EXPECT_EQ(inProgress.entryList(QDir::Files).size(), 0);
}

TEST_F(RegistrationWindowTest, AResultLineThatCannotBeWrittenIsKeptToldAndWrittenAtTheNextStart) {
    const std::string setup = std::string("Spisok=0\nYesReport=1\n") + ThreeQuestions;
    Open(setup);
    ToRegistration();
    Register(QStringLiteral(u"10А"), QStringLiteral(u"Иванов"));
    Answer(1);
    Answer(1);
    // Limits how long the last answer keeps trying for the locked journal.
    ScopedRetryPolicy quick({3, 10});
    {
        // Shares nothing, so the result line cannot be added while the third answer is given. The
        // inner scope frees the file again before the journal is read below.
        const auto holder = OpenFile(Path("Journal.fqj"), ReadShareNone); // another workstation's, to the end
        ASSERT_NE(holder, nullptr);
        Answer(1);
    }
    ASSERT_EQ(Ui().Pages->currentIndex(), PageResult);
    ASSERT_EQ(boxes.records.size(), 1u);
    EXPECT_EQ(boxes.records[0].Text, window->Texts.U_RESULTKEPT);
    // The journal exists but is empty: the result is held by the record alone, while the report is
    // already written.
    EXPECT_EQ(ReadWholeFile(Path("Journal.fqj")), "");
    const QDir inProgress(dir.filePath(QLatin1String(InProgressDirectoryName)));
    const QDir reports(dir.filePath(QStringLiteral("report")));
    EXPECT_EQ(inProgress.entryList({QStringLiteral("*.run")}, QDir::Files).size(), 1) << "the record keeps the result";
    EXPECT_EQ(reports.entryList(QDir::Files), QStringList{QStringLiteral(u"1_050306 Иванов 1.fqr")});
    // Three right answers give 111. The line is built now, while the window still has the run; the
    // next Open replaces it.
    const std::string line = "05/03/06@10А@Иванов@1@111@" + std::to_string(window->Run.Percent) + "@" +
                             std::to_string(window->Run.Grade) + "@1_050306 Иванов 1.fqr";

    window->CloseWithoutAsking = true;
    window->close();
    // Loading prepares the journals, and that writes the kept line and removes its record.
    Open(setup); // the next start
    EXPECT_EQ(Lines(ReadWholeFile(Path("Journal.fqj"))), std::vector<std::string>{line});
    EXPECT_EQ(reports.entryList(QDir::Files).size(), 1) << "its report is named, not written again";
    EXPECT_EQ(inProgress.entryList(QDir::Files).size(), 0);
}

TEST_F(RegistrationWindowTest, ARecoveryThatWaitsForAHeldJournalWaitsBehindTheTitlePage) {
    LeaveUnrecordedRun();
    // The retries have to outlast the 150 ms timer below, or the wait would be over before the
    // page is looked at.
    ScopedRetryPolicy slow({8, 50});
    const auto holder = OpenFile(Path("Journal.fqj"), ReadShareNone);
    ASSERT_NE(holder, nullptr);
    // Stays -1 if the timer never fires while Open runs, so the test also fails when the wait
    // stops the event loop.
    int pageDuringTheWait = -1;
    QTimer::singleShot(150, [&] { pageDuringTheWait = Ui().Pages->currentIndex(); });
    Open(std::string("Spisok=0\n") + ThreeQuestions);
    EXPECT_EQ(pageDuringTheWait, PageTitle);
}

// The program loads its exam before the window is on the screen: a run left unrecorded is written once the
// title page is painted, also when the examinee pressed on before.
TEST_F(RegistrationWindowTest, TheProgramsWindowRecoversOnceItsTitlePageIsPainted) {
    for (const bool pressFirst : {false, true}) {
        SCOPED_TRACE(pressFirst ? "a press first" : "no press");
        // Empties the line the first pass recovered, so each pass waits for a line of its own.
        WriteWholeFile(Path("Journal.fqj"), "");
        LeaveUnrecordedRun();

        WriteUniformExam(Path("exam.ukv"),
                         std::string("[Setup]\nSaveJuornal=1\nAnRand=0\nSpisok=0\n") + ThreeQuestions);
        // Set up here and not through Open, because the order differs: the exam is loaded first
        // and the window shown afterwards.
        window = std::make_unique<ExamWindow>(ServicesOf(services), nullptr, PageBuilding::AfterTitlePainted);
        window->ExamFile = Path("exam.ukv");
        window->Time = &clock;
        window->resize(800, 600);
        ASSERT_TRUE(window->LoadExam());
        EXPECT_EQ(ReadWholeFile(Path("Journal.fqj")), "") << "nothing waits for journals before the window shows";
        window->show();
        if (pressFirst)
            window->Ui().NextButton->click();
        // Looks every 5 ms, up to 200 times, so about a second at most, and stops as soon as the
        // journal has text.
        for (int i = 0; i < 200 && ReadWholeFile(Path("Journal.fqj")).empty(); ++i)
            QTest::qWait(5);
        EXPECT_EQ(Lines(ReadWholeFile(Path("Journal.fqj"))).size(), 1u);
        // The recovery must not move the examinee: the page reached by the early press stays, and
        // without a press the title does.
        EXPECT_EQ(window->TitleUi().Pages->currentIndex(), pressFirst ? PageInstructions : PageTitle);
        window->CloseWithoutAsking = true;
        window->close();
    }
}

// The counterpart of the kept record: when the result line is written at once, the run's record is
// gone by the time the result page shows, and the next start has nothing to add a second time.
TEST_F(RegistrationWindowTest, AFinishedRunLeavesNoRecord) {
    Open(std::string("Spisok=0\n") + ThreeQuestions);
    ToRegistration();
    Register(QStringLiteral(u"10А"), QStringLiteral(u"Иванов"));
    Answer(1);
    Answer(1);
    Answer(1);
    ASSERT_EQ(Ui().Pages->currentIndex(), PageResult);
    EXPECT_EQ(QDir(dir.filePath(QLatin1String(InProgressDirectoryName))).entryList(QDir::Files).size(), 0);
    EXPECT_EQ(Lines(ReadWholeFile(Path("Journal.fqj"))).size(), 1u);
}

} // namespace
} // namespace kavro
