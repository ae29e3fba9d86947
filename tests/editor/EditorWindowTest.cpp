// The exam editor as a teacher uses it, on the real window (offscreen), controls found by object name.
#include "EditorWindow.h"
#include "CheckPanel.h"
#include "EditorTexts.h"
#include "ListsTab.h"
#include "PagePreview.h"
#include "RenderCommand.h"
#include "SettingsForm.h"
#include "TrialRun.h"

#include "exam/QuestionSection.h"
#include "files/Codec.h"
#include "files/ExamFiles.h"
#include "files/ExamKeys.h"
#include "files/FontSpec.h"
#include "files/Keys.h"
#include "files/LoadExamSettings.h"
#include "files/StreamContainer.h"
#include "files/TextLines.h"
#include "gui/dialogs/MessageBoxes.h"
#include "texts/Cp1251.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QUndoStack>
#include <QUrl>
#include <gtest/gtest.h>

namespace kavro::editor {
namespace {

// QStringLiteral takes only string literals, so KAVRO_SOURCE_DIR has to be a quoted path that the
// compiler joins with "/examples". It cannot be a variable.
const QString Examples = QStringLiteral(KAVRO_SOURCE_DIR "/examples");

// GoogleTest builds a new fixture for each TEST_F, so a test starts with a fresh directory, an
// empty message record and a newly opened window. Tests act on the controls through the helpers,
// then look either at the document in memory or, by way of ReadSaved, at the file that was
// written.
class EditorWindowTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so no test runs on a half-prepared
    // directory. The pictures are in place before the exam is opened.
    void SetUp() override {
        // The reference example with its pictures beside it, as a teacher keeps an exam text.
        ASSERT_TRUE(QFile::copy(Examples + QStringLiteral("/reference/reference.txt"), Path("exam.txt")));
        // entryList gives bare names, so the pictures land directly beside exam.txt. The demo's
        // own text is filtered out.
        for (const QString& picture : QDir(Examples + QStringLiteral("/demo")).entryList(QDir::Files))
            if (!picture.endsWith(QLatin1String(".txt"))) {
                ASSERT_TRUE(QFile::copy(Examples + QStringLiteral("/demo/") + picture, Path(picture)))
                    << picture.toStdString();
            }
        ASSERT_TRUE(window.OpenFile(Path("exam.txt")));
        window.show();
    }

    QString Path(const QString& name) const { return dir.filePath(name); }
    QString Path(const char* name) const { return Path(QLatin1String(name)); }

    // This reports with EXPECT because ASSERT returns from the function without a value and so
    // does not compile in one that returns something. The missing name is printed before a caller
    // uses the pointer. findChild searches the whole tree below the window, and the type has to
    // match as well as the name.
    template <typename T> T* Find(const char* name) {
        T* found = window.findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void Trigger(const char* action) { Find<QAction>(action)->trigger(); }
    // Rows count from 0 as the exam's sections do: row 2 is [V2]. Tab 0 holds the settings and tab
    // 1 the questions, so this also brings the question fields into view.
    void ShowQuestions(int row) {
        Find<QTabWidget>("editorTabs")->setCurrentIndex(1);
        Find<QListWidget>("questionList")->setCurrentRow(row);
    }
    // Typing, character by character (QTest's key clicks know only ASCII).
    static void Type(QWidget* field, const QString& text) {
        // The key code is 0 and the character travels as the event's text, which is what the edit
        // fields insert. sendEvent delivers at once and does not take ownership, so the events can
        // live on the stack and the field is up to date when the loop ends.
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field, &release);
        }
    }
    // The first typed character replaces the selection. With an empty text nothing would be typed
    // and the old value would stay, so this cannot clear a field.
    static void Retype(QLineEdit* edit, const QString& text) {
        edit->selectAll();
        Type(edit, text);
    }
    // Drops a file on a field the way a file manager does.
    static void DropFile(QWidget* field, const QString& file) {
        // The drag has to be accepted before the drop is sent, as Qt drops only on a widget that
        // accepted the drag. A failed ASSERT leaves only this helper: the test goes on, but is
        // marked as failed.
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(file)});
        QDragEnterEvent enter(field->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(field->rect().center()), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field, &drop);
    }
    // The saved exam as the program reads it.
    struct Saved {
        // ReadExamText fills Text and Container, and Settings is then worked out from Text.
        // Pictures packed into the exam are looked up in Container by name.
        ExamSettings Settings;
        TextLines Text;
        StreamContainer Container;
    };
    // The result comes back through a parameter because ASSERT needs a function returning void.
    // The date is fixed so that the outcome does not depend on the day of the run, and
    // ConnectShare only returns 0, so no network share is touched.
    static void ReadSaved(const QString& file, Saved& saved) {
        ReadExamText(file, ExamFileKindOf(file), saved.Text, saved.Container);
        SetupContext context;
        context.ProgramDir = QFileInfo(file).path() + QLatin1Char('/');
        context.ExamFile = file;
        context.Today = QDate(2026, 12, 25);
        context.LanguageKnown = [](const ExamSettings&) {};
        context.ConnectShare = [](const QString&, const std::string&, const std::string&) { return 0; };
        TextLines scratch;
        ASSERT_EQ(ReadExamSettings(saved.Text, saved.Settings, context, scratch), SetupOutcome::Loaded);
    }
    // n is the section number, counted from 0: 2 reads [V2]. FindSection fills a separate
    // TextLines, and only those lines are parsed.
    static QuestionSection Question(const TextLines& text, int n) {
        TextLines section;
        FindSection(text, section, "V" + std::to_string(n));
        return ReadQuestionSection(section);
    }

    // Members are built in this order and destroyed in reverse. The message seam is therefore
    // there before the window and outlives it, and the directory is removed last, after the window
    // that has files open from it.
    QTemporaryDir dir;
    MessageBoxSeam boxes;
    EditorWindow window;
};

TEST_F(EditorWindowTest, ChangesUndoRedoAndSaveReachTheProgram) {
    QLineEdit* top = Find<QLineEdit>("TopEdit");
    Retype(top, QStringLiteral("Контрольная по геометрии"));

    ShowQuestions(2); // [V2]: picture answers
    auto* answer = Find<QPlainTextEdit>("S1");
    answer->selectAll();
    Type(answer, QStringLiteral("Окружность"));
    QLineEdit* picture = Find<QLineEdit>("P1");
    const QString before = picture->text();
    // The copy has a name of its own, with a space in it, so finding it in the saved exam proves
    // that the dropped file was taken and not the star.ico already there.
    ASSERT_TRUE(QFile::copy(Path("star.ico"), Path("new star.ico")));
    DropFile(picture, Path("new star.ico"));
    EXPECT_EQ(picture->text(), QStringLiteral("new star.ico"));

    // The drop was the last step, so one undo reverts only the picture. The answer typed before it
    // keeps all ten letters.
    Trigger("undoAction");
    EXPECT_EQ(picture->text(), before);
    EXPECT_EQ(answer->toPlainText(), QStringLiteral("Окружность")) << "one undo takes back one step";
    Trigger("redoAction");
    EXPECT_EQ(picture->text(), QStringLiteral("new star.ico"));

    EXPECT_TRUE(window.isWindowModified());
    ASSERT_TRUE(window.SaveFile(Path("exam.ukv")));
    EXPECT_FALSE(window.isWindowModified());
    EXPECT_TRUE(boxes.records.empty());

    // From here on the saved file is read with the program's own reader, so the checks do not rely
    // on the editor agreeing with itself.
    Saved saved;
    ReadSaved(Path("exam.ukv"), saved);
    EXPECT_EQ(FromCp1251(saved.Settings.TitleTop), QStringLiteral("Контрольная по геометрии"));
    // The value is the number of the last question, not a count: six questions, [V0] to [V5], give
    // 5.
    EXPECT_EQ(saved.Settings.LastQuestion, 5);
    const QuestionSection question = Question(saved.Text, 2);
    // Fields count from 1 and arrays from 0, so S1 and P1 are Texts[0] and Pictures[0].
    EXPECT_EQ(FromCp1251(question.Answers.Texts[0]), QStringLiteral("Окружность"));
    EXPECT_EQ(question.Answers.Pictures[0], "new star.ico");
    MemoryStream star;
    // The packed picture is compared byte for byte with the file it was copied from, so a
    // truncated or re-encoded picture would fail.
    saved.Container.GetStream("new star.ico", star);
    QFile icon(Path("star.ico"));
    ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
    EXPECT_EQ(star.Data(), icon.readAll().toStdString());
    EXPECT_EQ(Question(saved.Text, 3).Answers.Pictures[0], "clock.jpg") << "the other questions are as they were";
}

TEST_F(EditorWindowTest, TheQuestionListEditsAreStepsAndAllZFollows) {
    const std::string original = window.Document().Exam().Text();
    auto* list = Find<QListWidget>("questionList");
    QLineEdit* lastQuestion = Find<QLineEdit>("AllZ");
    ShowQuestions(1);
    // The copy goes in after the selected question and becomes the selection: row 1 is duplicated
    // to row 2, six questions become seven, and AllZ moves from 5 to 6.
    QTest::mouseClick(Find<QPushButton>("duplicateQuestion"), Qt::LeftButton);
    EXPECT_EQ(list->count(), 7);
    EXPECT_EQ(list->currentRow(), 2);
    EXPECT_EQ(lastQuestion->text(), QStringLiteral("6"));
    EXPECT_EQ(window.Document().Exam().Questions[2], window.Document().Exam().Questions[1]);

    // With row 2 selected the new question goes in at row 3, and moving it up brings it to row 2
    // with the selection following. There are eight questions now, so the deletion below leaves
    // seven.
    QTest::mouseClick(Find<QPushButton>("addQuestion"), Qt::LeftButton);
    QTest::mouseClick(Find<QPushButton>("moveQuestionUp"), Qt::LeftButton);
    EXPECT_EQ(list->currentRow(), 2);
    EXPECT_EQ(window.Document().Exam().Questions[2], NewQuestion());
    list->setCurrentRow(0);
    QTest::mouseClick(Find<QPushButton>("deleteQuestion"), Qt::LeftButton);
    EXPECT_EQ(list->count(), 7);

    // Duplicate, add, move and delete make four steps. Selecting a row in between is not a step.
    // If one of the edits recorded its change of AllZ separately, four undos would not bring back
    // the original text.
    for (int step = 0; step < 4; ++step)
        Trigger("undoAction");
    EXPECT_EQ(window.Document().Exam().Text(), original);
    EXPECT_EQ(list->count(), 6);
    EXPECT_EQ(lastQuestion->text(), QStringLiteral("5"));
}

// A title-font section that exists differs from one that does not: the box says which, and undo
// takes the section back.
TEST_F(EditorWindowTest, ATitleFontSectionIsSwitchedOnAndOffAsOneStep) {
    // An empty document has no font sections, so the box has to start unchecked whatever the
    // reference example contains.
    window.Document().Reset(ExamDocument());
    auto* section = Find<QGroupBox>("FontTopStr");
    EXPECT_FALSE(section->isChecked());
    section->setChecked(true);
    ASSERT_EQ(window.Document().Exam().Fonts.count("FontTopStr"), 1u);
    Retype(Find<QLineEdit>("FontTopStr.Size"), QStringLiteral("18"));
    EXPECT_EQ(window.Document().Exam().Fonts.at("FontTopStr").Value("Size"), "18");
    // The new section holds just the key that was set, and its lines end in CR LF. Default values
    // written along with it would break this match.
    EXPECT_NE(window.Document().Exam().Text().find("[FontTopStr]\r\nSize=18\r\n"), std::string::npos);
    // The first undo takes back the size, whose two typed characters are one step. The second
    // takes back the section itself.
    Trigger("undoAction");
    Trigger("undoAction");
    EXPECT_FALSE(section->isChecked());
    EXPECT_EQ(window.Document().Exam().Fonts.count("FontTopStr"), 0u);
    EXPECT_EQ(Find<QLineEdit>("FontTopStr.Size")->text(), QString());
}

TEST_F(EditorWindowTest, ACheckerMessageLeadsToItsField) {
    // IP1 is on the settings tab. Moving to the questions tab afterwards makes sure that the later
    // return to tab 0 is the work of the click on the message.
    Retype(Find<QLineEdit>("IP1"), QStringLiteral("lab-server"));
    ShowQuestions(0);
    auto* messages = Find<QListWidget>("checkMessages");
    auto* check = window.findChild<CheckPanel*>();
    ASSERT_NE(check, nullptr);
    QListWidgetItem* about = nullptr;
    // The panel checks by itself once typing pauses.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The wait runs the event loop, so the panel's delayed check can happen, and it ends
            // as soon as a message naming IP1 turns up. After 5000 ms it gives up.
            for (int i = 0; i < messages->count(); ++i)
                if (messages->item(i)->text().contains(QLatin1String("IP1")))
                    about = messages->item(i);
            return about != nullptr;
        },
        5000));
    ASSERT_NE(about, nullptr);
    // The signal is emitted directly, which stands for a click without having to work out where
    // the item is drawn.
    emit messages->itemClicked(about);
    EXPECT_EQ(Find<QTabWidget>("editorTabs")->currentIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), Find<QLineEdit>("IP1"));

    // A wrong answer number leads to the question it is in.
    window.Document().Change(QStringLiteral("test"), {},
                             [](ExamDocument& exam) { exam.Questions[4].Set("CorNo", "9"); });
    // CheckNow checks at once instead of waiting for the pause in typing. The pointer is then
    // cleared, so that a match can come only from the messages listed now.
    check->CheckNow();
    about = nullptr;
    for (int i = 0; i < messages->count(); ++i)
        if (messages->item(i)->text().contains(QLatin1String("CorNo")))
            about = messages->item(i);
    ASSERT_NE(about, nullptr);
    emit messages->itemClicked(about);
    EXPECT_EQ(Find<QTabWidget>("editorTabs")->currentIndex(), 1);
    EXPECT_EQ(Find<QListWidget>("questionList")->currentRow(), 4);
}

TEST_F(EditorWindowTest, WhatTheProgramCannotShowIsKeptMarkedAndNothingChanges) {
    QLineEdit* top = Find<QLineEdit>("TopEdit");
    const std::string text = window.Document().Exam().Text();
    top->selectAll();
    // Pasting brings the whole text in as one change. The characters ³ and ρ have no place in
    // Windows-1251, the encoding in which the document holds its text.
    QGuiApplication::clipboard()->setText(QStringLiteral("100 кг/м³ при ρ"));
    top->paste();
    EXPECT_EQ(top->text(), QStringLiteral("100 кг/м³ при ρ")) << "nothing pasted is discarded";
    EXPECT_EQ(window.Document().Exam().Text(), text) << "the exam holds no character it cannot save";
    EXPECT_FALSE(top->styleSheet().isEmpty()) << "the field is marked";
    EXPECT_TRUE(top->toolTip().contains(QStringLiteral("\"^3\" for ³")) &&
                top->toolTip().contains(QStringLiteral("\"ro\" for ρ")))
        << top->toolTip().toStdString();
    // Replaced, the text is taken and the mark goes.
    top->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("100 кг/м^3 при ro"));
    top->paste();
    EXPECT_TRUE(top->styleSheet().isEmpty());
    EXPECT_EQ(FromCp1251(*window.Document().Exam().Setup.Value("TopEdit")), QStringLiteral("100 кг/м^3 при ro"));

    ShowQuestions(2);
    QFile fake(Path("fake.png"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("not a picture");
    fake.close();
    // The text is taken again here, after the accepted paste, so the comparison covers the drop
    // alone.
    const std::string before = window.Document().Exam().Text();
    // DropFile requires the drag to be accepted, so a file named .png gets that far. It is at the
    // drop that its content, which is no picture, keeps it out of the document.
    DropFile(Find<QLineEdit>("P1"), Path("fake.png"));
    EXPECT_EQ(window.Document().Exam().Text(), before);
    EXPECT_TRUE(QFile::exists(Path("fake.png")));
}

TEST_F(EditorWindowTest, TheFieldsAreTheDocuments) {
    // Ctrl+Z inside a field takes back the document's step, not the field's own text.
    window.activateWindow();
    // Focus and key presses reach a field reliably only in an active window, so the test waits for
    // that before it sets the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QLineEdit* top = Find<QLineEdit>("TopEdit");
    const QString before = top->text();
    QUndoStack& history = window.Document().History();
    const int steps = history.count();
    top->setFocus();
    Retype(top, QStringLiteral("Новая тема"));
    QTest::keyClick(top, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(top->text(), before);
    // QUndoStack counts undone steps too, since they can still be redone. Typing raises the count
    // to steps + 1 and the index with it; the undo moves only the index back to steps.
    EXPECT_EQ(history.count(), steps + 1) << "the undo is no new step";
    EXPECT_EQ(history.index(), steps);
    // Back at the step where the exam was opened, the document counts as unchanged again.
    EXPECT_TRUE(window.Document().History().isClean());

    // The number of answers shows their rows and hides the others.
    ShowQuestions(0);
    // Setting 4 turns on B1 to B4 and leaves B5 off. Going down to 2 has to turn B3 off again, so
    // rows are hidden as well as shown.
    Retype(Find<QLineEdit>("AllW"), QStringLiteral("4"));
    for (const char* row : {"B1", "B2", "B3", "B4"})
        EXPECT_TRUE(Find<QAbstractButton>(row)->isChecked()) << row;
    EXPECT_FALSE(Find<QAbstractButton>("B5")->isChecked());
    Retype(Find<QLineEdit>("AllW"), QStringLiteral("2"));
    EXPECT_FALSE(Find<QAbstractButton>("B3")->isChecked());
}

TEST_F(EditorWindowTest, ChangesAreKeptUnlessTheTeacherSaysOtherwise) {
    Retype(Find<QLineEdit>("TopEdit"), QStringLiteral("Изменено"));
    bool asked = false;
    // Enter, pressed by habit, keeps the changes and the window.
    QTimer::singleShot(0, &window, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        asked = true;
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Cancel));
        EXPECT_NE(box->button(QMessageBox::Save), nullptr);
        QTest::keyClick(box, Qt::Key_Return);
    });
    window.close();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isWindowModified());

    // A file manager offers to move a dropped file: the editor takes a copy.
    ShowQuestions(2);
    // DropFile offers only a copy, so the events are built here with both copy and move on offer.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(Path("star.ico"))});
    QLineEdit* picture = Find<QLineEdit>("P1");
    QDragEnterEvent enter(picture->rect().center(), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(picture, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(picture->rect().center()), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(picture, &drop);
    // The drop action is what the source of the drag is told. If it heard "move", a file manager
    // could delete the teacher's original.
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    EXPECT_EQ(picture->text(), QStringLiteral("star.ico"));
}

TEST_F(EditorWindowTest, TheListsTabWritesTheExamineeListFromAClassList) {
    auto* lists = Find<ListsTab>("listsTab");
    QFile csv(Path("class.csv"));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    // The first line names the columns and is not an examinee, hence one row in the table. The
    // input is UTF-8 and the list has one byte a letter: the group's \xD0\x90 is written as \xC0.
    // "@" separates group and name, and the line ends in CR LF.
    csv.write("group,name\r\n7\xD0\x90,\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2\r\n");
    csv.close();
    ASSERT_TRUE(lists->LoadClassList(Path("class.csv")));
    EXPECT_EQ(Find<QTableWidget>("examinees")->rowCount(), 1);
    ASSERT_TRUE(lists->SaveExamineeList(Path("JSpisok.fqj")));
    QFile written(Path("JSpisok.fqj"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("7\xC0@\xC8\xE2\xE0\xED\xEE\xE2\r\n"));

    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("group,name\n7A,Ivanov\n7A,\xCE\xA9\n");
    csv.close();
    EXPECT_FALSE(lists->LoadClassList(Path("class.csv")));
    EXPECT_TRUE(Find<QLabel>("classListStatus")->text().contains(QLatin1String("line 3")))
        << Find<QLabel>("classListStatus")->text().toStdString();
    EXPECT_FALSE(Find<QPushButton>("saveExamineeList")->isEnabled());
    // The earlier list loaded well, but a refused one must not leave it ready to be saved: both
    // the button and a direct call refuse, and no file appears.
    EXPECT_FALSE(lists->SaveExamineeList(Path("other.fqj")));
    EXPECT_FALSE(QFile::exists(Path("other.fqj")));
}

TEST_F(EditorWindowTest, QuestionsOfOtherToolsComeInAsANewExam) {
    // The answer is queued before the import because the box asks while ImportFile is running.
    boxes.answers.push_back(true); // the notes of what was left out
    ASSERT_TRUE(window.ImportFile(QStringLiteral(KAVRO_SOURCE_DIR "/tests/data/import/biology.xml")));
    ASSERT_EQ(boxes.records.size(), 1u);
    // indexOf gives -1 when nothing is found. The note names the file and the line of the source,
    // so that the teacher can look up what was left out.
    EXPECT_NE(FromCp1251(boxes.records[0].Text).indexOf(QLatin1String("biology.xml:34")), -1);
    EXPECT_TRUE(window.FilePath().isEmpty()) << "nothing is overwritten: Save asks for a name";
    EXPECT_TRUE(window.isWindowModified());
    const ExamDocument& exam = window.Document().Exam();
    ASSERT_EQ(exam.Questions.size(), 4u);
    for (const char* picture : {"cell.png", "green.png", "blue.png", "cell-2.png"})
        EXPECT_NE(exam.Picture(picture), nullptr) << picture;
    // The pictures have so far been checked only in memory. Saving and reading back shows that the
    // container holds them and that the questions still name them.
    ASSERT_TRUE(window.SaveFile(Path("biology.ukv")));
    Saved saved;
    ReadSaved(Path("biology.ukv"), saved);
    EXPECT_EQ(Question(saved.Text, 0).Answers.Pictures[0], "cell.png");
    EXPECT_EQ(Question(saved.Text, 2).Answers.Pictures[1], "blue.png");
    MemoryStream other;
    saved.Container.GetStream("cell-2.png", other);
    EXPECT_FALSE(other.Data().empty());
}

TEST_F(EditorWindowTest, TheExamIsPrintedWithItsKey) {
    ASSERT_TRUE(window.PrintFile(Path("exam.pdf"), true));
    QFile pdf(Path("exam.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    // A file cannot be created in a directory that does not exist, and this has to come back as
    // false.
    EXPECT_FALSE(window.PrintFile(Path("no such directory/exam.pdf"), false));
}

// A try runs the examination program on the document with a program directory of its own: the lab's
// journals and result servers hear nothing of it.
TEST_F(EditorWindowTest, ATryKeepsItsJournalsToItself) {
    // This is a copy, so the settings below do not touch the window's document. They switch on
    // journals on a share and a result server, which gives PrepareTrial something to switch off.
    ExamDocument exam = window.Document().Exam();
    exam.Setup.Set("DbNet", "1");
    exam.Setup.Set("PathDbNet", "\\\\server\\journals");
    exam.Setup.Set("InfIP1", "1");
    exam.Setup.Set("IP1", "192.168.0.10");
    QDir lab(Path("lab"));
    ASSERT_TRUE(lab.mkpath(QStringLiteral("SetDefault")));
    // Each file contains its own name, so the check after the copy also catches a file that
    // arrived under the wrong name.
    for (const char* file : {"Language.fll", "SetDefault/Rules.txt", "JSpisok.fqj"}) {
        QFile f(lab.filePath(QLatin1String(file)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    // The trial gets its own directory: the lab's files are copied to "program" below it, and the
    // path of the exam to run is returned.
    const QString examPath = PrepareTrial(exam, Path("try"), lab.path());
    for (const char* file : {"Language.fll", "SetDefault/Rules.txt", "JSpisok.fqj"}) {
        QFile f(QDir(Path("try/program")).filePath(QLatin1String(file)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file;
        EXPECT_EQ(f.readAll(), QByteArray(file));
    }
    Saved saved;
    ReadSaved(examPath, saved);
    EXPECT_FALSE(saved.Settings.JournalOnShare);
    EXPECT_EQ(LoadExamDocument(examPath).Document.Setup.Effective("InfIP1"), "0");
    EXPECT_EQ(saved.Settings.LastQuestion, static_cast<int>(exam.Questions.size()) - 1);

    const auto [program, arguments] = TrialCommand(examPath, Path("try/program"), QStringLiteral(KAVRO_RUN_DIR));
    EXPECT_EQ(program, QStringLiteral(KAVRO_RUN_DIR "/kavro"));
    EXPECT_EQ(arguments, (QStringList{QStringLiteral("--program-dir"), Path("try/program"), examPath}));

    // From the menu the program starts (found on the PATH, the test not being beside it); when it ends
    // its directory goes.
    const QByteArray path = qgetenv("PATH");
    // The run directory goes first, so its kavro is found before another one on the PATH. The old
    // value is put back before the result is asserted; otherwise a failure would leave the changed
    // PATH to later tests.
    qputenv("PATH", QByteArray(KAVRO_RUN_DIR ":") + path);
    const bool started = window.TryExam();
    qputenv("PATH", path);
    ASSERT_TRUE(started);
    auto* run = window.findChild<QProcess*>(QStringLiteral("trialRun"));
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->arguments().at(0), QStringLiteral("--program-dir"));
    // Argument 1 is the trial's program directory, so its parent is the whole trial directory with
    // exam.ukv in it. This local name hides the fixture's dir, which Path() still uses.
    const QString dir = QFileInfo(run->arguments().at(1)).path();
    EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/exam.ukv")));
    // The process is ended by force, as nobody is there to close it. Queued events then get a turn
    // before the directory is expected to be gone.
    run->kill();
    ASSERT_TRUE(run->waitForFinished(10000));
    QApplication::processEvents();
    EXPECT_FALSE(QFileInfo::exists(dir));
}

// A text in no encoding read is refused with its line; the exam open before stays, and so does its file.
TEST_F(EditorWindowTest, AFileInNoEncodingReadIsRefusedAtItsLine) {
    const QString before = window.FilePath();
    QFile mixed(Path("mixed.txt"));
    ASSERT_TRUE(mixed.open(QIODevice::WriteOnly));
    mixed.write("[Setup]\nCEdit=\xD0\xA4\xD0\xB8\xD0\xB7\xD0\xB8\xD0\xBA\xD0\xB0\n[V0]\nS1=100 \xEA\xE3\n");
    mixed.close();
    EXPECT_FALSE(window.OpenFile(Path("mixed.txt")));
    ASSERT_EQ(boxes.records.size(), 1u);
    EXPECT_NE(FromCp1251(boxes.records[0].Text).indexOf(QLatin1String("mixed.txt:4: this line is not UTF-8")), -1)
        << FromCp1251(boxes.records[0].Text).toStdString();
    EXPECT_EQ(window.FilePath(), before);
}

// The exam as kavro-pack packs it, one answer changed in the editor and saved: one line of its text
// differs, whatever order, spelling and unknown keys the author's text has.
TEST_F(EditorWindowTest, OneChangeInTheEditorIsOneLineOfThePackedExam) {
    QProcess pack;
    pack.start(QStringLiteral(KAVRO_RUN_DIR "/kavro-pack"),
               {QStringLiteral("pack"), Path("exam.txt"), Path("packed.ukv"), QStringLiteral("--force")});
    // The exit code means something only once the process has ended, so the wait comes first.
    ASSERT_TRUE(pack.waitForFinished(30000));
    ASSERT_EQ(pack.exitCode(), 0) << pack.readAllStandardError().toStdString();
    // The packed text is read straight from the container, not through the editor's document, so a
    // line reordered or respelled on loading would show up. EXPECT is used because the lambda
    // returns a value.
    const auto text = [](const QString& file) {
        StreamContainer container;
        QFile ukv(file);
        EXPECT_TRUE(ukv.open(QIODevice::ReadOnly));
        LoadUniformExam(ukv.readAll().toStdString(), ExamFileKey(), container);
        return TextLines(UniformExamText(container));
    };
    // This has to be read before the save below, which writes over the same file.
    const TextLines before = text(Path("packed.ukv"));

    ASSERT_TRUE(window.OpenFile(Path("packed.ukv")));
    ShowQuestions(1);
    auto* answer = Find<QPlainTextEdit>("S2");
    answer->selectAll();
    Type(answer, QStringLiteral("Девяносто"));
    ASSERT_TRUE(window.SaveFile(Path("packed.ukv")));

    const TextLines after = text(Path("packed.ukv"));
    // With equal counts the loop stays within both texts and compares line with line. One inserted
    // line would otherwise shift the rest and report them all as changed.
    ASSERT_EQ(after.Count(), before.Count()) << after.Text();
    std::vector<std::string> changed;
    for (int i = 0; i < before.Count(); ++i)
        if (before[i] != after[i])
            changed.emplace_back(FromCp1251(after[i]).toStdString());
    EXPECT_EQ(changed, std::vector<std::string>{"S2=Девяносто"});
}

// The window at the two screen sizes that matter, written out to be looked at; no field may be squeezed
// out of sight.
TEST_F(EditorWindowTest, TheWindowFitsSmallAndLargeScreens) {
    const QString out = QStringLiteral(KAVRO_GRAB_DIR);
    QDir().mkpath(out);
    for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
        window.resize(size);
        for (int tab : {0, 1}) {
            Find<QTabWidget>("editorTabs")->setCurrentIndex(tab);
            if (tab == 1)
                ShowQuestions(2);
            // A resize or change of tab is laid out through events. They have to run before the
            // picture is taken and the fields are measured.
            QApplication::processEvents();
            const QString name = QStringLiteral("%1/editor-%2-%3x%4.png")
                                     .arg(out, tab == 0 ? QStringLiteral("settings") : QStringLiteral("questions"))
                                     .arg(size.width())
                                     .arg(size.height());
            EXPECT_TRUE(window.grab().save(name)) << name.toStdString();
        }
        // The inner loop ends on the questions tab with [V2] shown, so these fields are visible
        // and have their final places.
        for (const char* field : {"S1", "S5", "P4", "Vopros"}) {
            QWidget* w = Find<QWidget>(field);
            // A field's position is relative to its parent, so its corner is converted to window
            // coordinates first. A field can lie inside the window and still be too narrow to use,
            // hence the separate minimum width.
            const QRect inWindow(w->mapTo(&window, QPoint(0, 0)), w->size());
            EXPECT_TRUE(window.rect().contains(inWindow)) << field << " at " << size.width();
            EXPECT_GE(w->width(), 120) << field << " at " << size.width();
        }
    }
}

// The packed examples open with their pictures: from the container, or beside the question file.
TEST(EditorFilesTest, ThePackedExamplesOpenWithTheirPictures) {
    for (const char* file : {"/examples/demo.ukv", "/examples/reference.ukv", "/examples/plain/science.fkv"}) {
        SCOPED_TRACE(file);
        // The seam and the window are made anew for each file, so a message from one example
        // cannot be counted against the next.
        MessageBoxSeam boxes;
        EditorWindow window;
        ASSERT_TRUE(window.OpenFile(QStringLiteral(KAVRO_RUN_DIR) + QLatin1String(file)));
        EXPECT_TRUE(boxes.records.empty());
        EXPECT_FALSE(window.Document().Exam().NamedPictures().empty());
        auto* messages = window.findChild<QListWidget*>(QStringLiteral("checkMessages"));
        // Only messages that start with "Error" fail the test; the examples may have others.
        for (int i = 0; i < messages->count(); ++i)
            EXPECT_FALSE(messages->item(i)->text().startsWith(QLatin1String("Error")))
                << messages->item(i)->text().toStdString();
    }
}

// The font and colour dialogs write the values as exam files have them, and the program reads them back.
TEST(EditorWordsTest, ChosenFontsAndColoursAreWrittenAsTheExamWritesThem) {
    QFont chosen(QStringLiteral("DejaVu Serif"), 14);
    chosen.setBold(true);
    chosen.setItalic(true);
    const struct {
        const char* current;
        const char* written;
    } fonts[] = {
        {"", "DejaVu Serif,3,0,0,0,14"},
        {"Arial,0,204,255,2,10", "DejaVu Serif,3,204,255,2,14"},
        {"Arial,0,204,x,2,10", "DejaVu Serif,3,204,0,0,14"},
    };
    for (const auto& f : fonts) {
        // Name, style and size come from the chosen font, and the three values between style and
        // size are kept from the current one: 204,255,2 stays. An unreadable value stops this: in
        // "204,x,2" only 204 is kept, and the other two become 0.
        const std::string value = FontValue(chosen, f.current);
        EXPECT_EQ(value, f.written) << f.current;
        FontSpec read;
        FontFromText(value, read);
        EXPECT_EQ(read.Size, 14);
        EXPECT_EQ(read.Style, FontSpec::Bold | FontSpec::Italic);
    }
    // The bytes run blue, green, red: red 0x12, green 0x34 and blue 0xAB give $00AB3412.
    EXPECT_EQ(ColourValue(QColor(0x12, 0x34, 0xAB)), "$00AB3412");
    int32_t colour = 0;
    ASSERT_TRUE(ParseInteger(ColourValue(QColor(0x12, 0x34, 0xAB)), colour));
    EXPECT_EQ(colour, 0xAB3412);
    EXPECT_EQ(ColourOfValue("$00AB3412", Qt::black), QColor(0x12, 0x34, 0xAB));
    // As 32 bits this number is $80000008, not a plain blue-green-red value, and the result
    // expected is the fallback passed in.
    EXPECT_EQ(ColourOfValue("-2147483640", Qt::black), QColor(Qt::black)) << "a system colour";
}

TEST(EditorWordsTest, TheTableAndTheTranslationsFollowTheLanguage) {
    QTranslator russian;
    ASSERT_TRUE(russian.load(QStringLiteral(KAVRO_EDITOR_QM)));
    EXPECT_EQ(russian.translate("kavro::editor::EditorWindow", "&File"), QStringLiteral("&Файл"));
    EXPECT_EQ(russian.translate("kavro::editor::QuestionEditor", "Answers"), QStringLiteral("Ответы"));
    QFile words(QStringLiteral(KAVRO_SOURCE_DIR "/tools/kavro-editor/translations/kavro-editor_ru.ts"));
    ASSERT_TRUE(words.open(QIODevice::ReadOnly));
    // Qt Linguist puts this mark on entries whose translation is not finished, so one untranslated
    // text in the file is enough to fail the test.
    EXPECT_FALSE(words.readAll().contains("type=\"unfinished\"")) << "a word of the editor has no Russian yet";

    // The default locale is set before the form is built, because the form takes its tooltips and
    // group titles from the key table in that language.
    for (const auto& [locale, russianWords] : {std::pair{QLocale::Russian, true}, std::pair{QLocale::English, false}}) {
        QLocale::setDefault(QLocale(locale));
        EditorDocument document;
        SettingsForm form(document);
        const ExamKey& key = *FindExamKey(KeyScope::Setup, "IP1");
        EXPECT_EQ(form.findChild<QLineEdit*>(QStringLiteral("IP1"))->toolTip(),
                  QString::fromUtf8(russianWords ? key.HelpRu : key.HelpEn));
        bool groupFound = false;
        for (QGroupBox* box : form.findChildren<QGroupBox*>())
            groupFound |= box->title() == QString::fromUtf8(russianWords ? GroupLabelRu(KeyGroup::ResultServers)
                                                                         : GroupLabelEn(KeyGroup::ResultServers));
        EXPECT_TRUE(groupFound);
    }

    // The whole window in Russian, to be looked at.
    QLocale::setDefault(QLocale(QLocale::Russian));
    // The translator goes in before the window is built, so the texts are looked up in Russian
    // from the start. The window lives in a block of its own and is gone before the translator is
    // removed.
    QApplication::installTranslator(&russian);
    {
        EditorWindow window;
        window.resize(1024, 768);
        window.show();
        window.findChild<QTabWidget*>(QStringLiteral("editorTabs"))->setCurrentIndex(1);
        QApplication::processEvents();
        EXPECT_EQ(window.findChild<QPushButton*>(QStringLiteral("addQuestion"))->text(), QStringLiteral("Добавить"));
        QDir().mkpath(QStringLiteral(KAVRO_GRAB_DIR));
        EXPECT_TRUE(window.grab().save(QStringLiteral(KAVRO_GRAB_DIR "/editor-russian-1024x768.png")));
    }
    // The translator and the default locale apply to the whole process, so both are put back for
    // the tests that follow.
    QApplication::removeTranslator(&russian);
    QLocale::setDefault(QLocale::system());
}

TEST(PagePreviewTest, PageAndScreenOptions) {
    EXPECT_EQ(ParsePageId(QStringLiteral("title")), (PageId{PageId::Kind::Title, 0}));
    EXPECT_EQ(ParsePageId(QStringLiteral("instructions")), (PageId{PageId::Kind::Instructions, 0}));
    EXPECT_EQ(ParsePageId(QStringLiteral("question:12")), (PageId{PageId::Kind::Question, 12}));
    // Page names are case-sensitive and must match to the end, so a trailing space is refused, and
    // so are a missing, a negative and a too large number.
    for (const char* bad : {"question:", "question:-1", "question:1024", "Title", "question:1 "})
        EXPECT_FALSE(ParsePageId(QLatin1String(bad))) << bad;
    EXPECT_EQ(ParseScreenSize(QStringLiteral("1366x768")), QSize(1366, 768));
    // The separator has to be "x" with a number on both sides, and sizes that are too small or too
    // large are refused like malformed ones.
    for (const char* bad : {"1024*768", "100x100", "99999x768", "1024x", "x768"})
        EXPECT_FALSE(ParseScreenSize(QLatin1String(bad))) << bad;
}

// Draws every page as a plain picture of the screen's size, and remembers what it was asked.
class FakeRenderer : public PagePreview {
public:
    // The picture has exactly the size asked for, so the size of the written file shows whether
    // the screen option got through.
    QImage Render(const ExamDocument& document, const QString&, const PageId& page, QSize screen) override {
        asked = page;
        questions = static_cast<int>(document.Questions.size());
        QImage image(screen, QImage::Format_RGB32);
        image.fill(Qt::white);
        return image;
    }
    PageId asked;
    int questions = 0;
};

TEST(RenderCommandTest, APageIsWrittenOrTheReasonGiven) {
    QTemporaryDir dir;
    const QString exam = QStringLiteral(KAVRO_RUN_DIR "/examples/reference.ukv");
    FakeRenderer renderer;
    RenderRequest request{exam, QStringLiteral("question:5"), QStringLiteral("1366x768"),
                          dir.filePath(QStringLiteral("p.png"))};
    const RenderOutcome written = RenderPage(request, &renderer);
    EXPECT_EQ(written.Status, 0) << written.Message.toStdString();
    EXPECT_EQ(renderer.asked, (PageId{PageId::Kind::Question, 5}));
    EXPECT_EQ(renderer.questions, 6);
    // The picture is read back from the disk, so this checks the file and not just the reported
    // status.
    EXPECT_EQ(QImage(request.Out).size(), QSize(1366, 768));

    // Status 2 stands for a request that cannot be understood or an exam that cannot be read,
    // status 1 for a proper request that cannot be carried out. "question:6" is well formed, but
    // the six questions are numbered 0 to 5, so it gives 1.
    const struct {
        const char* Case;
        RenderRequest Request;
        int Status;
    } refused[] = {
        {"no such question", {exam, QStringLiteral("question:6"), QStringLiteral("1024x768"), request.Out}, 1},
        {"bad page", {exam, QStringLiteral("page2"), QStringLiteral("1024x768"), request.Out}, 2},
        {"bad screen", {exam, QStringLiteral("title"), QStringLiteral("1024"), request.Out}, 2},
        {"no output", {exam, QStringLiteral("title"), QStringLiteral("1024x768"), QString()}, 2},
        {"unreadable exam",
         {dir.filePath(QStringLiteral("none.ukv")), QStringLiteral("title"), QStringLiteral("1024x768"), request.Out},
         2},
        {"unwritable output",
         {exam, QStringLiteral("title"), QStringLiteral("1024x768"), dir.filePath(QStringLiteral("no/dir/p.png"))},
         1},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.Case);
        const RenderOutcome outcome = RenderPage(c.Request, &renderer);
        EXPECT_EQ(outcome.Status, c.Status);
        EXPECT_FALSE(outcome.Message.isEmpty());
    }
    EXPECT_EQ(RenderPage({exam, QStringLiteral("title"), QStringLiteral("1024x768"), request.Out}, nullptr).Status, 1)
        << "a build without a renderer writes nothing and says so";
}

} // namespace
} // namespace kavro::editor
