// Whole runs through the real main window on the offscreen platform.
#include "gui/mainwindow/ExamWindow.h"

#include "files/JournalLines.h"
#include "gui/WorkstationServices.h"
#include "gui/dialogs/MessageBoxes.h"
#include "gui/dialogs/PicturePreview.h"
#include "gui/widgets/DisplayText.h"
#include "gui/widgets/ImageView.h"
#include "gui/widgets/RadioGroup.h"
#include "gui/widgets/TitleText.h"
#include "pictures/MetafileWriter.h"
#include "support/ExamFiles.h"
#include "support/FixedClock.h"
#include "support/QuietServices.h"
#include "texts/Cp1251.h"
#include "util/FileBackends.h"
#include "util/ProgramValues.h"
#include "util/WholeFileWrites.h"

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace kavro {
namespace {

using test::WriteQuestionFile;
using test::WriteUniformExam;

std::string Utf8(const QString& text) {
    return text.toStdString();
}
std::string ViewText(const QTextEdit* view) {
    return Utf8(view->toPlainText());
}

// Encodes a 40x30 picture of one colour, given as 0xRRGGBB, and returns the bytes as a picture
// file would hold them. BMP keeps the colour exactly, so a test may compare a pixel for equality;
// JPEG does not promise that, so green from a JPEG is only tested against limits.
std::string Picture(unsigned rgb, const char* format) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(rgb));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

// Records what the window asks of journals and result servers.
struct RecordingServices : test::QuietServices {
    // One line for each recorded call, in the order the window made them. The names in it stay in
    // the encoding they were passed in, so a test with Cyrillic names converts the lines with
    // FromCp1251 before comparing.
    std::vector<std::string> calls;
    // Runs inside WriteJournals, after the call has been recorded, so that a test can act on the
    // window while the end of a run is still being worked on. Left empty, it does nothing.
    std::function<void()> duringJournals;
    bool acceptPassword = true;
    // The run's Unfinished flag as it was at the moment the journals were written, copied then so
    // that a later change to the run does not alter what the test sees.
    bool runUnfinishedAtJournal = false;

    JournalNotices WriteJournals(const RunContext& context) override {
        runUnfinishedAtJournal = context.Run.Unfinished;
        calls.push_back("journals " + context.Examinee.Group + "/" + context.Examinee.Name);
        if (duringJournals)
            duringJournals();
        return {};
    }
    PasswordCheckOutcome CheckExamineePassword(const RunContext&) override { return {acceptPassword, false}; }
    void AnnounceRunStart(const ExamSettings&, const Examinee& examinee) override {
        calls.push_back("start " + examinee.Name);
    }
    // The mark is a character and is appended as one: question 1, position 1 and mark '0' give
    // "answer 1 1 0".
    void ReportAnswer(int question, int position, char mark) override {
        calls.push_back("answer " + std::to_string(question) + " " + std::to_string(position) + " " + mark);
    }
    void SendGrade(int grade) override { calls.push_back("result @" + std::to_string(grade) + "@"); }
    void SendUnfinished() override { calls.push_back("result @Not Fin@"); }
};

// Ends inside the [Setup] section on purpose: a test appends its further settings directly and
// then opens the questions with [V0]. With SaveJuornal=0 the runs here go from the instructions
// straight to the first question; the tests that set it to 1 meet the registration page in
// between.
const char* const SetupHead =
    "[Setup]\nSaveJuornal=0\nAnRand=0\nOc=Оценка:\nO5=отлично\nO4=хорошо\nO3=удовл\nO2=неуд\n";

// The order of the members matters. The window is given plain pointers to `random` and `clock`, so
// it is declared last and destroyed first, and the directory with the exam files is declared first
// and outlives everything else.
class WindowTest : public ::testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test's body. The program directory is
    // set before a test creates its window, so journals and other files of the run land in this
    // test's own temporary directory.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        test::UseProgramDir(dir.path());
    }
    // Closes a window that a test, perhaps stopped halfway by a failed assertion, has left open.
    // CloseWithoutAsking comes first, or close() could ask its question, for which no answer has
    // been queued. A window already closed is not visible and is left alone.
    void TearDown() override {
        if (window && window->isVisible()) {
            window->CloseWithoutAsking = true;
            window->close();
        }
    }

    QString Path(const char* name) const { return dir.filePath(QLatin1String(name)); }

    // Opens an exam in a new window. File, generator and clock are set before LoadExam, which
    // works with them. The new window is built before the assignment destroys the previous one, so
    // a reference from an earlier Open is dead once this returns. The result of LoadExam is
    // ignored, because some tests open exams that are meant to be refused.
    ExamWindow& Open(const QString& examFile, QDate today = QDate(2026, 12, 22)) {
        window = std::make_unique<ExamWindow>(ServicesOf(services));
        window->ExamFile = examFile;
        window->Generator = &random;
        clock.Date = today;
        window->Time = &clock;
        window->resize(1024, 768);
        window->show();
        window->LoadExam();
        QCoreApplication::processEvents();
        return *window;
    }

    // Use this once the question pages may exist. The clock tick test counts on the pages being
    // there after this call, while TitleUi() hands over the widgets as they are, with null
    // pointers for pages not built yet. A test of the time before the building must therefore go
    // through TitleUi().
    ExamWindowUi& Ui() { return window->Ui(); }
    int Page() { return Ui().Pages->currentIndex(); }
    // click() on a disabled button does nothing and reports nothing, so the check names the page
    // where a run got stuck. A failed ASSERT leaves only this function, not the test that called
    // it; that is one reason the tests check Page() after stepping.
    void Next() {
        ASSERT_TRUE(Ui().NextButton->isEnabled()) << "next button disabled on page " << Page();
        Ui().NextButton->click();
    }
    // Delivers the key press straight to the target and returns when it has been handled. Neither
    // keyboard focus nor an active window is needed, unlike the tests that type into the focus
    // widget.
    void PressEnter(QWidget* target) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(target, &press);
    }
    std::string Summary() { return ViewText(Ui().SummaryView); }

    QTemporaryDir dir;
    // Stands in for the message boxes: replies pushed to `answers` are used in order, and each box
    // shown leaves its text in `records`. The texts are Windows-1251, so Russian ones are compared
    // through ToCp1251.
    MessageBoxSeam boxes;
    Random random{7};
    test::FixedClock clock; ///< its time of day is moved on by the tests
    // Shared by the windows a test opens one after another, so the recorded calls add up over
    // them.
    std::shared_ptr<RecordingServices> services = std::make_shared<RecordingServices>();
    std::unique_ptr<ExamWindow> window;
};

TEST_F(WindowTest, RunsTitleInstructionsEveryLayoutAndResult) {
    // AllZ is the number of the last question, not their count: AllZ=2 gives questions V0 to V2,
    // and the header then reads "1 из 3". The right answers are 2, 1 and 3, which are the ones
    // chosen below, hence 100 percent and the best grade.
    const std::string text = std::string(SetupHead) +
                             "AllZ=2\nCEdit=Тема&<hr>вторая строка\nHelpExam=Правила\nYesResult=1\n"
                             "[V0]\nVopros=Текст?\nAllW=5\nCorNo=2\nB3=1\nB4=1\nB5=1\n"
                             "S1=один\nS2=два\nS3=три\nS4=четыре\nS5=пять\n"
                             "[V1]\nForm=2\nVopros=Картинки\nAllW=2\nCorNo=1\nS1=a\nS2=b\nP1=red.bmp\nP2=MISSING.bmp\n"
                             "[V2]\nForm=3\nVopros=Часы\nAllW=3\nCorNo=3\nB3=1\nS1=x\nS2=y\nS3=z\nP1=Clock.JPG\n";
    // The container holds "clock.jpg" while the question asks for "Clock.JPG", and it holds
    // nothing for "MISSING.bmp": one name tests the search without regard to case, the other the
    // row that has no picture.
    WriteUniformExam(Path("exam.ukv"), text,
                     {{"red.bmp", Picture(0xFF0000, "BMP")}, {"clock.jpg", Picture(0x00FF00, "JPEG")}});
    ExamWindow& w = Open(Path("exam.ukv"));

    EXPECT_EQ(Page(), PageTitle);
    EXPECT_EQ(Utf8(Ui().SubjectText->text()), "Тема\nвторая строка");
    // The same "&<hr>" is a line break in the subject label above and a single space in the
    // window's caption.
    EXPECT_EQ(Utf8(w.windowTitle()), "Тема вторая строка") << "a caption is one line";
    Next();
    EXPECT_EQ(Page(), PageInstructions);
    EXPECT_EQ(ViewText(Ui().Instructions), "Правила");
    Next();
    ASSERT_EQ(Page(), PageTextAnswers);
    EXPECT_EQ(Utf8(Ui().StatusCaption->text()), "Kavro") << "without don't-know answers the caption stays";
    EXPECT_EQ(Utf8(Ui().HeaderCaption[0]->text()), "  Вопрос 1 из 3");
    EXPECT_EQ(ViewText(Ui().AnswerView[4]), "пять");
    EXPECT_FALSE(Ui().NextButton->isEnabled());

    // Two clicks, to see that the second choice clears the first. The widgets count from 0 and the
    // recorded answers from 1, so TextRadio[1] ends up as answer 2 in Run.ChosenAnswers.
    Ui().TextRadio[4]->click();
    Ui().TextRadio[1]->click();
    EXPECT_FALSE(Ui().TextRadio[4]->isChecked());
    // Enter is pressed on the answer itself, not on the next button, and must confirm and step on
    // just the same.
    PressEnter(Ui().TextRadio[1]);

    ASSERT_EQ(Page(), PagePictureAnswers);
    EXPECT_EQ(Ui().AnswerImage[0]->Picture().pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_TRUE(Ui().AnswerImage[1]->isHidden()) << "a missing picture hides its view";
    EXPECT_TRUE(Ui().PictureRow[2]->isHidden());
    Ui().PictureRadio[0]->click();
    Next();

    ASSERT_EQ(Page(), PagePictureQuestion);
    EXPECT_TRUE(Ui().QuestionImage->HasPicture()) << "picture names are found without regard to case";
    // Prepared while the last question was read, and painted stretched to its view.
    const QImage painted = Ui().QuestionImage->grab().toImage();
    // Only the middle of the view is looked at, and with limits instead of an exact colour, since
    // the picture has gone through JPEG and scaling.
    const QColor middle = painted.pixelColor(painted.width() / 2, painted.height() / 2);
    EXPECT_TRUE(middle.green() > 200 && middle.red() < 60 && middle.blue() < 60) << middle.name().toStdString();
    ASSERT_EQ(Ui().AnswerList->Count(), 3);
    Ui().AnswerList->Item(2)->click();
    Next();

    ASSERT_EQ(Page(), PageResult);
    EXPECT_EQ(w.Run.ChosenAnswers[0], 2);
    EXPECT_EQ(w.Run.ChosenAnswers[1], 1);
    EXPECT_EQ(w.Run.ChosenAnswers[2], 3);
    // The position stays on the last question, number 2 of 0 to 2, and does not run past it when
    // the result is shown.
    EXPECT_EQ(w.Run.Position, 2);
    EXPECT_NE(Summary().find("Вы ответили правильно на 100 процентов ответов"), std::string::npos) << Summary();
    EXPECT_NE(Summary().find("Оценка: отлично"), std::string::npos);
    EXPECT_EQ(Utf8(Ui().NextButton->text()), "Конец");
    EXPECT_TRUE(Ui().ReportButton->isEnabled());
    EXPECT_TRUE(services->calls.empty()) << "no journals, no servers in this exam";

    // The reply has to be queued before the click, because the question box is answered while the
    // click is still being handled.
    boxes.answers.push_back(true);
    Next();
    EXPECT_FALSE(w.isVisible());
    ASSERT_EQ(boxes.records.size(), 1u);
    EXPECT_EQ(boxes.records[0].Text, ToCp1251(QStringLiteral(u"Закончить работу с программой?")));
}

// The program's window builds the pages after the title page is painted: it shows every page as a window that
// builds them at once, in the same Tab order, whether the examinee waits for the painting or presses Enter
// before it.
TEST_F(WindowTest, PagesBuiltAfterTheTitlePageAreTheSameAsPagesBuiltAtOnce) {
    // SaveJuornal=1 brings in the registration page, so that the comparison covers it too. Both
    // the title and the second question draw the same picture, stretched on the title by
    // GrStretch=1.
    const std::string text = std::string("[Setup]\nSaveJuornal=1\nSpisok=0\nAllZ=1\nAnRand=0\nGrStretch=1\n") +
                             "PathGraph=title.jpg\nCEdit=Тема\nJobtitle=Учитель\nHelpExam=Правила\n"
                             "[V0]\nVopros=Текст?\nAllW=2\nCorNo=1\nS1=один\nS2=два\n"
                             "[V1]\nForm=3\nVopros=Часы\nAllW=2\nCorNo=2\nS1=x\nS2=y\nP1=title.jpg\n";
    WriteUniformExam(Path("exam.ukv"), text, {{"title.jpg", Picture(0x00FF00, "JPEG")}});
    struct Shown {
        std::vector<QImage> Pages; ///< title, instructions, registration, the two questions
        std::vector<QString> TabOrder;
    };
    // Walks one exam from title to last question and returns what was seen. It builds its own
    // window because Open() takes the default way of building and processes events at once, which
    // would hide the moment before the pages exist. After an early press the title page is already
    // left, so it is not grabbed.
    const auto walk = [this](PageBuilding building, bool pressFirst) {
        window = std::make_unique<ExamWindow>(ServicesOf(services), nullptr, building);
        window->ExamFile = Path("exam.ukv");
        window->Generator = &random;
        window->Time = &clock;
        window->resize(1024, 768);
        window->show();
        window->LoadExam();
        Shown shown;
        // A reference, not a copy: its Instructions pointer turns from null to set while the loop
        // below waits, and that is how the loop learns that the pages are built.
        const ExamWindowUi& early = window->TitleUi();
        EXPECT_EQ(early.Instructions == nullptr, building == PageBuilding::AfterTitlePainted);
        EXPECT_TRUE(early.TitleImage->HasPicture()) << "the title picture is there before the title is painted";
        if (pressFirst)
            PressEnter(early.NextButton);
        // The painting, and the window becomes the active one (which draws the focus).
        for (int i = 0; i < 100 && (i < 4 || !early.Instructions); ++i)
            QTest::qWait(5);
        EXPECT_NE(early.Instructions, nullptr) << "the pages are built once the title page is painted";
        if (!pressFirst) {
            shown.Pages.push_back(window->grab().toImage());
            Next();
        }
        shown.Pages.push_back(window->grab().toImage());
        Next();
        shown.Pages.push_back(window->grab().toImage());
        Ui().GroupField->setEditText(QStringLiteral("10"));
        Ui().NameField->setEditText(QStringLiteral("Иванов"));
        Next();
        shown.Pages.push_back(window->grab().toImage());
        Ui().TextRadio[0]->click();
        Next();
        shown.Pages.push_back(window->grab().toImage());
        // The focus chain is a ring that leads back to the window, which ends the loop. Widgets
        // that take no focus are left out, as Tab does not stop at them. Names are compared
        // because the pointers differ from window to window.
        for (QWidget* w = window->nextInFocusChain(); w != window.get(); w = w->nextInFocusChain())
            if (w->focusPolicy() != Qt::NoFocus)
                shown.TabOrder.push_back(w->objectName());
        window->CloseWithoutAsking = true;
        window->close();
        return shown;
    };
    const Shown atOnce = walk(PageBuilding::AtOnce, false);
    const Shown later = walk(PageBuilding::AfterTitlePainted, false);
    ASSERT_EQ(later.Pages.size(), atOnce.Pages.size());
    for (size_t i = 0; i < atOnce.Pages.size(); ++i)
        EXPECT_TRUE(later.Pages[i] == atOnce.Pages[i]) << "page " << i << " differs";
    EXPECT_EQ(later.TabOrder, atOnce.TabOrder);
    const Shown pressed = walk(PageBuilding::AfterTitlePainted, true);
    ASSERT_EQ(pressed.Pages.size(), atOnce.Pages.size() - 1);
    // The walk with the early press lacks the title page, so its page 0, the instructions, belongs
    // to page 1 of the full walk: four pages are compared against the last four of five.
    for (size_t i = 0; i < pressed.Pages.size(); ++i)
        EXPECT_TRUE(pressed.Pages[i] == atOnce.Pages[i + 1]) << "page " << i + 1 << " differs after an early press";
}

// The program's window is laid out before it is shown, its backing store made and filled meanwhile: what
// it then paints into that store is the title page as it draws it.
TEST_F(WindowTest, AWindowLaidOutBeforeItIsShownPaintsItsTitlePage) {
    WriteUniformExam(Path("exam.ukv"),
                     "[Setup]\nSpisok=0\nAllZ=0\nGrStretch=1\nPathGraph=title.jpg\nCEdit=Тема\nJobtitle=Учитель\n"
                     "[V0]\nVopros=Q\nAllW=2\nCorNo=1\nS1=a\nS2=b\n",
                     {{"title.jpg", Picture(0x00FF00, "JPEG")}});
    window = std::make_unique<ExamWindow>(ServicesOf(services), nullptr, PageBuilding::AfterTitlePainted);
    window->ExamFile = Path("exam.ukv");
    window->Generator = &random;
    window->Time = &clock;
    window->resize(1024, 768);
    (void)window->winId();
    // Here the exam is loaded before show(), the other way round from Open(); that order is what
    // this test is about.
    ASSERT_TRUE(window->LoadExam());
    window->show();
    // The instructions page comes into being only after the title page has been painted, so its
    // pointer serves as the sign to go on. The count bounds the wait to about a second if that
    // never happens.
    for (int i = 0; i < 200 && !window->TitleUi().Instructions; ++i)
        QTest::qWait(5);
    ASSERT_NE(window->TitleUi().Instructions, nullptr) << "the title page was painted";
    // Two different pictures of the window: grabWindow reads what has reached the screen, while
    // grab() below makes the widgets draw themselves afresh. Both are converted to one pixel
    // format, since images of different formats do not compare equal.
    const QImage painted =
        window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage drawn = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(painted.size(), drawn.size());
    EXPECT_TRUE(painted == drawn);
    window->CloseWithoutAsking = true;
}

// The answer clock ticks from the title page on; on a slow start a tick can come before the question
// pages exist, and the pages then show what it said.
TEST_F(WindowTest, AClockTickBeforeThePagesAreBuiltIsShownOnceTheyAre) {
    WriteUniformExam(Path("exam.ukv"),
                     "[Setup]\nSpisok=0\nAllZ=0\nAnsvTmBol=1\n[V0]\nVopros=Q\nAllW=2\nCorNo=1\nS1=a\nS2=b\n", {});
    window = std::make_unique<ExamWindow>(ServicesOf(services), nullptr, PageBuilding::AfterTitlePainted);
    window->ExamFile = Path("exam.ukv");
    window->Generator = &random;
    window->Time = &clock;
    // The window is loaded but never shown, so the title page is not painted and the question
    // pages cannot have been built by that. The assertion on the next line confirms this starting
    // point.
    ASSERT_TRUE(window->LoadExam());
    ASSERT_EQ(window->TitleUi().TimeLabel[0], nullptr);
    // The clock's tick is called directly, so the test does not wait for real time to pass.
    window->Timing().Tick();
    window->Timing().Tick();
    // Ui() is what brings the pages into being here; the labels are then expected to carry the
    // result of ticks that came before they existed.
    for (const QLabel* label : Ui().TimeLabel) {
        EXPECT_FALSE(label->isHidden());
        EXPECT_TRUE(label->text().contains(QLatin1Char('1'))) << label->text().toStdString();
    }
    window->CloseWithoutAsking = true;
}

// How many pixels of `widget` as it is drawn have the colour `colour`.
int PixelsOf(QWidget* widget, const char* colour) {
    // The count is of exact matches, so pixels blended at the edges of text or rounded corners do
    // not count. The callers therefore ask for more than 100 pixels where a mark must be, and for
    // exactly 0 where it must not.
    const QImage drawn = widget->grab().toImage();
    const QRgb wanted = QColor(QLatin1String(colour)).rgb();
    int count = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            count += drawn.pixel(x, y) == wanted;
    return count;
}

// Every layout by keyboard alone: the arrows move the choice among the answers shown (the first arrow down
// chooses the first), Enter confirms from any answer, F3 previews the picture, and the next question closes
// the preview; the answer under the keyboard is marked plainly at both sizes; a picture that does not decode
// counts as missing and is offered no magnifier.
TEST_F(WindowTest, TheKeyboardAloneAnswersEveryLayout) {
    const std::string text = std::string(SetupHead) +
                             "AllZ=2\n[V0]\nAllW=3\nB3=1\nCorNo=2\nS1=один\nS2=два\nS3=три\n"
                             "[V1]\nForm=2\nAllW=3\nB3=1\nS1=a\nS2=b\nS3=c\nP1=red.bmp\nP2=bad.bmp\nP3=red.bmp\n"
                             "[V2]\nForm=3\nAllW=3\nB3=1\nS1=x\nS2=y\nS3=z\nP1=clock.jpg\n";
    WriteUniformExam(Path("keys.ukv"), text,
                     {{"red.bmp", Picture(0xFF0000, "BMP")},
                      {"bad.bmp", "BM not a bitmap at all"},
                      {"clock.jpg", Picture(0x00FF00, "JPEG")}});
    // Types into whichever widget of the exam window has the focus at that moment, so the same
    // call follows the focus from answer to answer and from page to page.
    const auto key = [this](Qt::Key k) { QTest::keyClick(window->focusWidget(), k); };
    for (const QSize screen : {QSize(1024, 768), QSize(1920, 1080)}) {
        SCOPED_TRACE(screen.width());
        ExamWindow& w = Open(Path("keys.ukv"));
        w.resize(screen);
        // A widget has the keyboard focus in Qt only while its window is active. Without this wait
        // the focus mark, whose pixels are counted below, might not be drawn.
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        Next();
        Next();
        ASSERT_EQ(Page(), PageTextAnswers);
        EXPECT_EQ(w.focusWidget(), Ui().TextRadio[0]);
        EXPECT_EQ(w.Run.CurrentChosen, 0) << "the focus alone chooses nothing";
        EXPECT_EQ(Utf8(Ui().KeysHint->text()),
                  "Стрелки вверх и вниз - выбор ответа, Enter - ответить, F3 - рисунок крупно");
        EXPECT_TRUE(Ui().KeysHint->isVisible());
        // The label's wished width must fit into the width it has, or the end of the hint would be
        // cut off.
        EXPECT_LE(Ui().KeysHint->sizeHint().width(), Ui().KeysHint->width()) << "the keys are read whole";
        key(Qt::Key_Down);
        EXPECT_EQ(w.Run.CurrentChosen, 1);
        // Three more presses from answer 1 go to 2, to 3, and then stay at 3: the choice neither
        // wraps round to the first answer nor moves into the rows hidden by AllW=3.
        for (int i = 0; i < 3; ++i)
            key(Qt::Key_Down);
        EXPECT_EQ(w.Run.CurrentChosen, 3) << "the last answer shown is the end";
        key(Qt::Key_Up);
        EXPECT_EQ(w.Run.CurrentChosen, 2);
        EXPECT_TRUE(Ui().TextRadio[1]->isChecked());
        EXPECT_EQ(w.focusWidget(), Ui().TextRadio[1]);
        QCoreApplication::processEvents();
        // Only saves a picture to look at when the variable names a directory; the checks do not
        // depend on it.
        if (qEnvironmentVariableIsSet("KAVRO_GRAB_DIR"))
            w.grab().save(qEnvironmentVariable("KAVRO_GRAB_DIR") + QStringLiteral("/keys-%1.png").arg(screen.width()));
        EXPECT_GT(PixelsOf(Ui().TextRadio[1], FocusMarkColour), 100) << "the answer under the keyboard is marked";
        EXPECT_EQ(PixelsOf(Ui().TextRadio[0], FocusMarkColour), 0);
        EXPECT_GT(PixelsOf(Ui().TextRow[1], ChosenRowColour), 100) << "and its row is marked as chosen";
        EXPECT_EQ(PixelsOf(Ui().TextRow[0], ChosenRowColour), 0);
        key(Qt::Key_Return);

        ASSERT_EQ(Page(), PagePictureAnswers);
        EXPECT_EQ(w.Run.ChosenAnswers[0], 2);
        EXPECT_TRUE(Ui().AnswerImage[1]->isHidden()) << "a picture that does not decode is a missing one";
        EXPECT_TRUE(Ui().AnswerMagnifier[1]->isHidden());
        EXPECT_FALSE(Ui().AnswerMagnifier[0]->isHidden());
        for (QToolButton* magnifier : Ui().AnswerMagnifier)
            EXPECT_EQ(magnifier->focusPolicy(), Qt::NoFocus) << "not in the Tab order between the answers";
        // Three presses from no choice reach answer 3 by way of answer 2, whose picture does not
        // decode: such an answer is still one that can be chosen.
        key(Qt::Key_Down);
        key(Qt::Key_Down);
        key(Qt::Key_Down);
        EXPECT_EQ(w.Run.CurrentChosen, 3);
        key(MagnifierKey);
        ASSERT_TRUE(PreviewOpen()) << "F3 previews the chosen answer's picture";
        // The key goes to the exam window's own focus widget although the preview is open, so
        // Enter still confirms the answer, and the step to the next question closes the preview.
        key(Qt::Key_Return);
        ASSERT_EQ(Page(), PagePictureQuestion);
        EXPECT_FALSE(PreviewOpen()) << "the preview goes with its question";

        EXPECT_FALSE(Ui().QuestionMagnifier->isHidden());
        key(Qt::Key_Down);
        EXPECT_EQ(Ui().AnswerList->ItemIndex(), 0);
        key(Qt::Key_Down);
        // ItemIndex counts from 0, the record of the run from 1: index 1 here is the 2 expected in
        // ChosenAnswers[2] at the end.
        EXPECT_EQ(Ui().AnswerList->ItemIndex(), 1);
        EXPECT_EQ(w.focusWidget(), Ui().AnswerList->Item(1));
        key(MagnifierKey);
        EXPECT_TRUE(PreviewOpen());
        key(Qt::Key_Return);
        ASSERT_EQ(Page(), PageResult);
        EXPECT_FALSE(PreviewOpen());
        EXPECT_EQ(w.Run.ChosenAnswers[1], 3);
        EXPECT_EQ(w.Run.ChosenAnswers[2], 2);
        w.CloseWithoutAsking = true;
        w.close();
    }
}

TEST_F(WindowTest, TheKeysOfEachPageAreListedInTheLanguageOfTheExam) {
    struct Case {
        const char* language;
        const char* next;
        const char* question;
    };
    const Case cases[] = {{"0", "Enter - далее", "Стрелки вверх и вниз - выбор ответа"},
                          {"1", "Enter: next", "Arrow keys up and down: choose an answer"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // Both rounds write the same file name, and the language is the only difference between
        // them. AllZ=0 means one question, V0.
        WriteUniformExam(Path("lang.ukv"), std::string(SetupHead) + "Language=" + c.language + "\nAllZ=0\n[V0]\n");
        Open(Path("lang.ukv"));
        EXPECT_EQ(Utf8(Ui().KeysHint->text()), c.next) << "title page";
        Next();
        Next();
        ASSERT_EQ(Page(), PageTextAnswers);
        // rfind with position 0 matches only at the start of the text, so this asks that the hint
        // begins with these words and leaves the keys listed after them open.
        EXPECT_EQ(Utf8(Ui().KeysHint->text()).rfind(c.question, 0), 0u) << Utf8(Ui().KeysHint->text());
        window->CloseWithoutAsking = true;
        window->close();
    }
}

// Like Picture(), but of any size, for the tests that measure how large a picture is shown.
std::string Bitmap(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes.toStdString();
}

// All of the view's text is in sight: no line cut at its right edge or below it.
void ExpectWhole(const QTextEdit* view) {
    SCOPED_TRACE(view->objectName().toStdString() + " " + std::to_string(view->width()) + "x" +
                 std::to_string(view->height()) + " ideal " + std::to_string(view->document()->idealWidth()));
    EXPECT_FALSE(view->verticalScrollBar()->isVisible());
    EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
    // The document measures itself in fractions of a pixel and the view in whole ones, hence the
    // one pixel of tolerance here and in the width below.
    EXPECT_LE(view->document()->size().height(), view->viewport()->height() + 1);
    // The ideal width exceeds the viewport when a piece of text that cannot be broken is wider
    // than the view; wrapping hides that from the height check, so the width is checked too.
    EXPECT_LE(view->document()->idealWidth(), view->viewport()->width() + 1);
}

// Every layout on the screens of a lab, grabbed: a picture answer's picture is as large as its row allows,
// short answers are in boxes of their own size, no text is cut, and the preview is never smaller than the
// page's view of its picture.
TEST_F(WindowTest, EveryLayoutUsesTheScreenAndCutsNoText) {
    // Thirty words, long enough to need more than half of the answer area even on the widest
    // screen tested, next to answers of a single word.
    std::string longAnswer;
    for (int i = 0; i < 30; ++i)
        longAnswer += "слово" + std::to_string(i) + " ";
    const std::string text = std::string(SetupHead) +
                             "AllZ=2\n[V0]\nVopros=Сколько?\nAllW=4\nB3=1\nB4=1\nS1=один\nS2=два\nS3=" + longAnswer +
                             "\nS4=четыре\n"
                             "[V1]\nForm=2\nVopros=Какой?\nAllW=4\nB3=1\nB4=1\nS1=a\nS2=b\nS3=c\nS4=d\n"
                             "P1=p.bmp\nP2=p.bmp\nP3=p.bmp\nP4=p.bmp\n"
                             "[V2]\nForm=3\nVopros=Где?\nAllW=3\nB3=1\nS1=x\nS2=y\nS3=z\nP1=p.bmp\n";
    WriteUniformExam(Path("screens.ukv"), text, {{"p.bmp", Bitmap(QSize(400, 300), Qt::darkGreen)}});
    const QString grabs = qEnvironmentVariable("KAVRO_GRAB_DIR");
    for (const QSize screen : {QSize(1024, 768), QSize(1366, 768), QSize(1920, 1080)}) {
        const std::string size = std::to_string(screen.width()) + "x" + std::to_string(screen.height());
        SCOPED_TRACE(size);
        // The events are processed even when no directory is set and nothing is saved. The
        // measurements after each call rely on it, because the layout of a page just shown is only
        // settled then.
        const auto grab = [&](const char* page) {
            QCoreApplication::processEvents();
            if (!grabs.isEmpty())
                window->grab().save(
                    grabs + QStringLiteral("/%1-%2.png").arg(QLatin1String(page), QString::fromStdString(size)));
        };
        ExamWindow& w = Open(Path("screens.ukv"));
        w.resize(screen);
        Next();
        Next();
        ASSERT_EQ(Page(), PageTextAnswers);
        grab("text");
        const int areaWidth = Ui().AnswerArea->width();
        for (int k = 0; k < 4; ++k)
            ExpectWhole(Ui().AnswerView[k]);
        // Both limits are shares of the area's width, so they hold at each of the screen sizes:
        // under a quarter for one word, over half for thirty.
        EXPECT_LT(Ui().AnswerView[0]->width(), areaWidth / 4) << "a short answer in a box of its own size";
        EXPECT_GT(Ui().AnswerView[2]->width(), areaWidth / 2) << "a long one as wide as it needs";
        Ui().TextRadio[0]->click();
        Next();

        ASSERT_EQ(Page(), PagePictureAnswers);
        grab("pictures");
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            const ImageView* image = Ui().AnswerImage[k];
            const QGroupBox* row = Ui().PictureRow[k];
            EXPECT_TRUE(image->isVisible());
            EXPECT_GE(image->height(), row->height() * 6 / 10) << "the picture as tall as the row allows";
            // The picture is 400x300, so width times 3 should equal height times 4. Whole pixels
            // make it miss slightly: a view of 133x100 gives 399 against 400. The tolerance of 8
            // covers a width that is off by about two pixels.
            EXPECT_NEAR(image->width() * 3, image->height() * 4, 8) << "in its own proportions";
            const QRect inRow(image->mapTo(row, QPoint()), image->size());
            EXPECT_TRUE(row->contentsRect().contains(inRow));
            ExpectWhole(Ui().PictureAnswerView[k]);
        }
        const QWidget* lastRow = Ui().PictureRow[3];
        // The bottom edge of the last row, in the coordinates of the scroll area's viewport, must
        // lie within it; otherwise the examinee would have to scroll to see the fourth answer.
        EXPECT_LE(lastRow->mapTo(Ui().PictureAnswerArea->viewport(), QPoint(0, lastRow->height())).y(),
                  Ui().PictureAnswerArea->viewport()->height())
            << "the last row is not cut";
        if (screen.height() >= 1080) {
            EXPECT_GE(Ui().AnswerImage[0]->height(), 150);
        }
        Ui().PictureRadio[0]->click();
        Ui().AnswerMagnifier[0]->click();
        ASSERT_TRUE(PreviewOpen());
        // The preview is looked up as a child of the exam window, so it has to stay in that
        // window's object tree to be found here.
        auto* preview = w.findChild<PicturePreview*>();
        ASSERT_NE(preview, nullptr);
        EXPECT_GE(preview->Image()->width(), Ui().AnswerImage[0]->width());
        EXPECT_GE(preview->Image()->height(), Ui().AnswerImage[0]->height());
        EXPECT_GE(preview->Image()->width(), 400) << "at least its own size on every screen here";
        // Steps on with the preview still open: the next button has to work beside it.
        Next();

        ASSERT_EQ(Page(), PagePictureQuestion);
        grab("question-picture");
        ExpectWhole(Ui().QuestionView[2]);
        for (int i = 0; i < Ui().AnswerList->Count(); ++i)
            EXPECT_LE(Ui().AnswerList->Item(i)->sizeHint().width(), Ui().AnswerList->Item(i)->width());
        w.CloseWithoutAsking = true;
        w.close();
    }
}

// A control character is shown by the Unicode symbol at 0x2400 plus its code: the tab, 0x09,
// becomes U+2409 and 0x1B becomes U+241B. Code 0x7F has a symbol of its own, U+2421. In the texts
// below each \x escape is followed by a backslash or a Cyrillic letter; a following hex digit
// would be read as part of the escape.
TEST_F(WindowTest, TitlesShowTheirControlCharactersAndTheCaptionIsOneLine) {
    WriteUniformExam(Path("exam.ukv"), std::string(SetupHead) +
                                           "CEdit=Физика\tи&<hr>химия\x01\nTopEdit=Вверху\x7F\nButEdit=\x1Bвнизу\n"
                                           "[V0]\nVopros=a\nAllW=2\nCorNo=1\nS1=x\nS2=y\n");
    ExamWindow& w = Open(Path("exam.ukv"));
    EXPECT_EQ(Utf8(w.windowTitle()), "Физика\u2409и химия\u2401");
    EXPECT_EQ(Utf8(Ui().SubjectText->text()), "Физика\u2409и\nхимия\u2401");
    EXPECT_EQ(Utf8(Ui().TitleTopText->text()), "Вверху\u2421");
    EXPECT_EQ(Utf8(Ui().TitleBottomText->text()), "\u241Bвнизу");
    // With KAVRO_GRAB set to a directory, the title page's picture is saved there for a look.
    if (qEnvironmentVariableIsSet("KAVRO_GRAB"))
        w.grab().save(qEnvironmentVariable("KAVRO_GRAB") + QStringLiteral("/title-controls.png"));
}

TEST_F(WindowTest, MetafileTitlePictureIsDrawn) {
    test::WmfWriter wmf(QRect(0, 0, 200, 100));
    // Colours in a metafile have red in the lowest byte, so 0x0000FF is the pure red expected
    // below. In Picture() the order is the opposite, and red is 0xFF0000.
    wmf.Select(wmf.CreateBrush(0, 0x0000FF));
    wmf.Rectangle(0, 0, 200, 100);
    WriteUniformExam(Path("wmf.ukv"), "[Setup]\nPathGraph=Logo.WMF\nSaveJuornal=0\n", {{"logo.wmf", wmf.Finish()}});
    Open(Path("wmf.ukv"));
    ASSERT_TRUE(Ui().TitleImage->HasPicture());
    // The size comes from the bounds given to the writer, 200x100, and pixel (100, 50) is the
    // middle of the filled rectangle.
    EXPECT_EQ(Ui().TitleImage->Picture().size(), QSize(200, 100));
    EXPECT_EQ(Ui().TitleImage->Picture().pixelColor(100, 50), QColor(255, 0, 0));
}

TEST_F(WindowTest, EveryPageShowsOnlyTheExamNowLoaded) {
    WriteUniformExam(Path("first.ukv"),
                     "[Setup]\nPathGraph=logo.bmp\nHelpExam=Правила\nCEdit=Первый\nSaveJuornal=0\nAllZ=0\n[V0]\n",
                     {{"logo.bmp", Picture(0xFF0000, "BMP")}});
    // Has neither picture, instructions nor subject, so anything of the first exam that is not
    // cleared would stay in sight.
    WriteUniformExam(Path("second.ukv"), "[Setup]\nSaveJuornal=0\nAllZ=0\n[V0]\n");
    ExamWindow& w = Open(Path("first.ukv"));
    ASSERT_TRUE(Ui().TitleImage->HasPicture());
    EXPECT_EQ(ViewText(Ui().Instructions), "Правила");
    // The second exam is loaded into the same window, not through Open(), since a new window would
    // start empty and prove nothing.
    w.ExamFile = Path("second.ukv");
    w.LoadExam();
    EXPECT_EQ(Page(), PageTitle);
    EXPECT_FALSE(Ui().TitleImage->HasPicture()) << "no picture of the exam loaded before";
    EXPECT_EQ(ViewText(Ui().Instructions), "");
    EXPECT_EQ(Utf8(Ui().SubjectText->text()), "");
    EXPECT_TRUE(w.Settings.TitlePicture.empty());
}

TEST_F(WindowTest, QtsOwnButtonsSpeakTheLanguageOfTheInterfaceTexts) {
    // The third case goes back to the first language, which shows that the change also works in
    // that direction after the other language has been in use.
    const struct {
        const char* language;
        QString yes;
    } cases[] = {{"0", QStringLiteral(u"&Да")}, {"1", QStringLiteral("&Yes")}, {"0", QStringLiteral(u"&Да")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        WriteUniformExam(Path("lang.ukv"), std::string("[Setup]\nSaveJuornal=0\nLanguage=") + c.language + "\n");
        Open(Path("lang.ukv"));
        // Qt looks up the captions of its standard buttons in the context "QPlatformTheme", so
        // this asks for the text a Yes button would get.
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), c.yes);
        window->CloseWithoutAsking = true;
        window->close();
    }
}

TEST_F(WindowTest, TimeOutPassesTheQuestionWithTheChosenOrAWrongAnswer) {
    // The last argument of WriteQuestionFile says whether the file is scrambled; this one is
    // plain. Two questions have a limit of 5 seconds and the last one of 2, for the check at the
    // end.
    WriteQuestionFile(
        Path("timed.fkv"),
        std::string(SetupHead) +
            "YTime=1\nAllZ=2\n[V0]\nAT=5\nAllW=3\nB3=1\nCorNo=1\n[V1]\nAT=5\nAllW=3\nB3=1\nCorNo=2\n[V2]\nAT=2\n",
        false);
    ExamWindow& w = Open(Path("timed.fkv"));
    Next();
    Next();
    ASSERT_EQ(Page(), PageTextAnswers);
    EXPECT_TRUE(w.Timing().Timers().Enabled(AnswerTimeout));
    EXPECT_EQ(w.Timing().Timers().Interval(AnswerTimeout), 5000);

    // The question has the text layout and no picture of its own. One is set by hand so that a
    // preview can be open when the time runs out.
    Ui().AnswerImage[0]->SetPicture(QImage(20, 20, QImage::Format_RGB32));
    w.PreviewPicture(Ui().AnswerImage[0]);
    ASSERT_TRUE(PreviewOpen());
    w.Timing().Timeout(); // nothing chosen: recorded wrong (2, since 1 is right)
    EXPECT_FALSE(PreviewOpen()) << "the time-out closes the preview";
    EXPECT_EQ(w.Run.ChosenAnswers[0], 2);
    EXPECT_EQ(w.Run.Position, 1);
    Ui().TextRadio[2]->click(); // chosen but not confirmed: that answer is recorded
    // The time-out is called directly instead of waiting five seconds for the timer.
    w.Timing().Timeout();
    EXPECT_EQ(w.Run.ChosenAnswers[1], 3);
    EXPECT_EQ(w.Run.Position, 2);
    EXPECT_FALSE(w.Timing().Timers().Enabled(AnswerTimeout)) << "limits of 2 seconds or less are not enforced";
}

struct DontKnowCase {
    const char* rules;
    const char* percentLine;
};

TEST_F(WindowTest, DontKnowAnswersUnderTheAllowanceRules) {
    // One right answer out of four questions is 25 percent. The three don't-know answers lift that
    // to 55 in the first case, which is 10 for each of them, and to 35 in the second, which is 10
    // once. Both results are below the limit of 60 set in the rules.
    const DontKnowCase cases[] = {
        {"RNotKnow1=0\nRNotKnow2=1\nNotKnowPlus=10\nNotKnowLimit=60\n", "на 55 процентов"},
        {"RNotKnow1=0\nRNotKnow2=0\nNotKnowPlus3=10\nNotKnowLimit3=60\n", "на 35 процентов"},
    };
    for (const DontKnowCase& c : cases) {
        SCOPED_TRACE(c.rules);
        WriteQuestionFile(
            Path("dk.fkv"),
            std::string(SetupHead) + "BolNotKnow=1\n" + c.rules + "AllZ=3\n[V0]\nCorNo=1\n[V1]\n[V2]\n[V3]\n", true);
        Open(Path("dk.fkv"));
        Next();
        Next();
        EXPECT_TRUE(Ui().DontKnowChoice->isVisible());
        Ui().DontKnowChoice->click(); // don't know, then an answer: the answer counts
        Ui().TextRadio[0]->click();
        Next();
        Ui().TextRadio[0]->click(); // an answer, then don't know: don't know counts
        Ui().DontKnowChoice->click();
        Next();
        // The press is sent to the panel itself, so it does not matter which child widget lies at
        // that point.
        QMouseEvent click(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(Ui().StatusPanel, &click); // the panel itself means don't know
        Next();
        Ui().DontKnowChoice->click();
        Next();
        ASSERT_EQ(Page(), PageResult);
        EXPECT_EQ(window->Run.ChosenAnswers[0], 1);
        EXPECT_EQ(window->Run.ChosenAnswers[1], DontKnowAnswer);
        EXPECT_EQ(window->Run.ChosenAnswers[2], DontKnowAnswer);
        EXPECT_NE(Summary().find(c.percentLine), std::string::npos) << Summary();
        EXPECT_NE(Summary().find("Ответов \"Незнаю\" - 3"), std::string::npos);
        EXPECT_FALSE(Ui().DontKnowChoice->isVisible());
        window->CloseWithoutAsking = true;
        window->close();
    }
}

TEST_F(WindowTest, RegistrationChecksThenClosingDuringAQuestionRecordsAnAbandonedRun) {
    WriteUniformExam(Path("reg.ukv"),
                     std::string("[Setup]\nSaveJuornal=1\nSpisok=0\nInfIP1=1\nAllZ=3\n[V0]\n[V1]\n[V2]\n[V3]\n"));
    ExamWindow& w = Open(Path("reg.ukv"));
    Next();
    Next();
    ASSERT_EQ(Page(), PageRegistration);
    Next();
    ASSERT_EQ(boxes.records.size(), 1u);
    EXPECT_EQ(boxes.records[0].Text, ToCp1251(QStringLiteral(u"Не введены данные по группе.")));
    // A single blank passes the check of the group, so the second box complains about the name,
    // and the page stays where it is until both fields are filled.
    Ui().GroupField->setEditText(QStringLiteral(" "));
    Next();
    ASSERT_EQ(boxes.records.size(), 2u) << "blanks are a group";
    EXPECT_EQ(boxes.records[1].Text, ToCp1251(QStringLiteral(u"Не введены данные по экзаменуемому.")));
    EXPECT_EQ(Page(), PageRegistration);
    Ui().GroupField->setEditText(QStringLiteral(u"10А"));
    Ui().NameField->setEditText(QStringLiteral(u"Иванов"));
    Next();
    ASSERT_EQ(Page(), PageTextAnswers);
    // The first question is answered with 1, which is right, and the second with 2, which is
    // wrong: these are the marks 1 and 0 at the end of the "answer" lines expected below.
    Ui().TextRadio[0]->click();
    Next();
    Ui().TextRadio[1]->click();
    Next();

    // The clock counts in days, so 30 seconds are 30/86400. It is moved while the third question
    // is open, and the same factor turns the recorded AnswerTimes back into seconds at the end.
    clock.Time += 30.0 / 86400;
    boxes.answers.push_back(false); // No: the run goes on
    w.close();
    EXPECT_TRUE(w.isVisible());
    boxes.answers.push_back(true);
    w.close();
    EXPECT_FALSE(w.isVisible());
    // The order is part of the check: the journals are written before the server is told that the
    // run was not finished. The first close(), answered with No, leaves no line here.
    const std::vector<std::string> expected{"start Иванов", "answer 0 0 1", "answer 1 1 0", "journals 10А/Иванов",
                                            "result @Not Fin@"};
    std::vector<std::string> calls;
    for (const std::string& call : services->calls)
        calls.push_back(Utf8(FromCp1251(call)));
    EXPECT_EQ(calls, expected);
    EXPECT_TRUE(services->runUnfinishedAtJournal);
    EXPECT_EQ(w.Run.ChosenAnswers[2], 0);
    EXPECT_EQ(w.Run.ChosenAnswers[3], 0) << "questions never reached stay unanswered";
    EXPECT_NEAR(w.Run.AnswerTimes[2] * 86400, 30.0, 1e-6) << "the open question keeps the time spent on it";
}

TEST_F(WindowTest, NoInputStartsAStepWhileAHeldJournalIsWaitedFor) {
    WriteQuestionFile(Path("held.fkv"), "[Setup]\nSaveJuornal=1\nSpisok=0\nBolNotKnow=1\nAllZ=0\n[V0]\n", false);
    // The real services take the place of the recording ones, because the test needs a journal
    // write that truly waits for a locked file.
    auto real = std::make_shared<WorkstationServices>();
    window = std::make_unique<ExamWindow>(ServicesOf(real));
    real->Window = window.get();
    ExamWindow& w = *window;
    w.ExamFile = Path("held.fkv");
    w.resize(1024, 768);
    w.show();
    w.LoadExam();
    Next();
    Next();
    Ui().GroupField->setEditText(QStringLiteral("g"));
    Ui().NameField->setEditText(QStringLiteral("n"));
    Next();
    ASSERT_EQ(Page(), PageTextAnswers);
    Ui().TextRadio[0]->click();

    // The last answer's journal write waits for another workstation; meanwhile the examinee tries everything.
    ScopedRetryPolicy patient{{40, 20}};
    // Opens the journal without sharing it, so the window's own write cannot get at it until the
    // holder is released.
    auto holder = OpenFile(Path(ResultJournalName), ReadWriteShareNone);
    ASSERT_TRUE(holder);
    bool triedDuringTheWait = false;
    // The timers are set before Next(), which does not return until the journal is written; they
    // fire from inside that wait. At 60 ms the examinee's attempts run, and at 300 ms the file is
    // released so that the write can succeed.
    QTimer::singleShot(60, [&] {
        // Taken before the attempts, so that a true value proves they came during the step in
        // progress. Were the step already over, the checks after it would say nothing about input
        // during a wait.
        triedDuringTheWait = w.Session().Busy();
        PressEnter(Ui().NextButton);
        Ui().NextButton->click();
        Ui().TextRadio[1]->click();
        Ui().DontKnowChoice->click();
        w.Timing().Timeout();
        w.close();
    });
    QTimer::singleShot(300, [&] { holder.reset(); });
    Next();
    EXPECT_TRUE(triedDuringTheWait);
    EXPECT_EQ(Page(), PageResult);
    EXPECT_TRUE(w.isVisible()) << "closing during the wait is refused";
    EXPECT_TRUE(boxes.records.empty()) << "not even asked";
    EXPECT_EQ(w.Run.ChosenAnswers[0], 1) << "the answer confirmed before the wait is the one recorded";
    int lines = 0;
    // Counts the lines of the result journal. A second step slipping in during the wait could show
    // up as a second line for the same run.
    ForEachJournalLine(ReadWholeFile(Path(ResultJournalName)), [&](std::string_view) { ++lines; });
    EXPECT_EQ(lines, 1) << "one run, recorded once";
}

TEST_F(WindowTest, APressWhileTheRunEndsDoesNotStepAgain) {
    WriteQuestionFile(Path("end.fkv"), "[Setup]\nSaveJuornal=1\nSpisok=0\nAllZ=0\n[V0]\n", false);
    ExamWindow& w = Open(Path("end.fkv"));
    // Calls the window's handler directly from inside the journal write, so the state of the next
    // button cannot hold the step back; the window itself has to ignore it. A step taken on the
    // result page would ask whether to close, which is why no box may be recorded.
    services->duringJournals = [&w] { w.OnNext(); };
    Next();
    Next();
    Ui().GroupField->setEditText(QStringLiteral("g"));
    Ui().NameField->setEditText(QStringLiteral("n"));
    Next();
    Ui().TextRadio[0]->click();
    Next();
    EXPECT_EQ(Page(), PageResult);
    EXPECT_TRUE(w.isVisible()) << "the press during the journals must not close the window";
    EXPECT_TRUE(boxes.records.empty());
}

TEST_F(WindowTest, ExpiredExamIsRefusedAndDeletedOnlyAfterItsLastDay) {
    // LimDate is day/month/year, here 31 December 2006, and that day still belongs to the allowed
    // time. LimDel=1 has the file deleted when the exam is opened later than that.
    const std::string text = "[Setup]\nTrueLimDate=1\nLimDate=31/12/06\nLimDel=1\nSaveJuornal=0\n";
    WriteQuestionFile(Path("old.fkv"), text, true);
    ExamWindow& onLastDay = Open(Path("old.fkv"), QDate(2006, 12, 31));
    QCoreApplication::processEvents();
    EXPECT_TRUE(onLastDay.isVisible());
    EXPECT_EQ(Page(), PageTitle);
    onLastDay.CloseWithoutAsking = true;
    // The window is closed and its reference not used again, because the next Open() destroys it.
    // That the same file can be opened once more shows that it was not deleted on the last day.
    onLastDay.close();

    ExamWindow& dayAfter = Open(Path("old.fkv"), QDate(2007, 1, 1));
    // The window closes by itself from the event loop, not within Open(), so the test waits for up
    // to two seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dayAfter.isVisible(); }, 2000));
    EXPECT_FALSE(QFile::exists(Path("old.fkv")));
    EXPECT_TRUE(boxes.records.empty()) << "an expired exam closes without asking";
}

TEST_F(WindowTest, QuestionFilesPlainOrScrambledAndTheirPicturesBesideThem) {
    // The directory in the picture's path does not exist here. Only the last part, pic.bmp, can be
    // found, beside the exam file.
    const std::string text = "[Setup]\nCEdit=Физика\nSaveJuornal=0\nAllZ=0\n[V0]\nForm=3\nP1=C:\\Авторы\\pic.bmp\n";
    QFile picture(Path("pic.bmp"));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write(QByteArray::fromStdString(Picture(0x0000FF, "BMP")));
    picture.close();
    for (bool scrambled : {false, true}) {
        WriteQuestionFile(Path("q.fkv"), text, scrambled);
        Open(Path("q.fkv"));
        EXPECT_EQ(Utf8(Ui().SubjectText->text()), "Физика");
        Next();
        Next();
        EXPECT_TRUE(Ui().QuestionImage->HasPicture()) << "a Windows path falls back to the exam's directory";
        window->CloseWithoutAsking = true;
        window->close();
    }
    WriteQuestionFile(Path("blank.fkv"), "\n" + text, false); // a leading blank line: taken as scrambled
    Open(Path("blank.fkv"));
    // Because the file is taken as scrambled, its plain text does not yield a [Setup] section, and
    // the failure is reported in a box.
    ASSERT_EQ(boxes.records.size(), 1u);
    EXPECT_EQ(boxes.records[0].Text, "I can not read section of initialization.");
}

// The question's text is read whole and the picture of a picture question is large enough to read, on the
// screens of a lab.
TEST_F(WindowTest, QuestionPagesGiveTheQuestionRoomOnSmallAndLargeScreens) {
    // Eight sentences joined by the line break mark "&<hr>", with none before the first, so the
    // question needs at least eight lines on the screen.
    std::string lines;
    for (int i = 1; i <= 8; ++i)
        lines += (i > 1 ? "&<hr>" : "") + std::string("Строка ") + std::to_string(i) + " условия задачи.";
    QImage square(200, 200, QImage::Format_RGB32);
    square.fill(Qt::darkBlue);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    square.save(&buffer, "BMP");
    WriteUniformExam(Path("rooms.ukv"),
                     std::string(SetupHead) + "AllZ=1\n[V0]\nForm=1\nAllW=5\nB3=1\nB4=1\nB5=1\nVopros=" + lines +
                         "\nS1=a\nS2=b\nS3=c\nS4=d\nS5=e\n[V1]\nForm=3\nAllW=4\nB3=1\nB4=1\nP1=clock.bmp\nS1=a\nS2=b\n"
                         "S3=c\nS4=d\nVopros=Который час?\n",
                     {{"clock.bmp", bmp.toStdString()}});
    for (const QSize screen : {QSize(1024, 768), QSize(1920, 1080)}) {
        SCOPED_TRACE(std::to_string(screen.width()) + "x" + std::to_string(screen.height()));
        Open(Path("rooms.ukv"));
        window->resize(screen);
        QCoreApplication::processEvents();
        Next();
        Next();
        QTextEdit* question = Ui().QuestionView[0];
        EXPECT_LE(question->document()->size().height(), question->viewport()->height() + 1)
            << "all eight lines of the question are visible";
        EXPECT_FALSE(question->verticalScrollBar()->isVisible());
        // Adds up the heights of all the answer rows; together they must keep a third of the page
        // although the question above them is long.
        int rows = 0;
        for (QWidget* row : Ui().TextRow)
            rows += row->height();
        EXPECT_GE(rows, Ui().Pages->height() / 3) << "the answers keep the larger part";

        Ui().TextRadio[0]->click();
        Next();
        ASSERT_EQ(Page(), PagePictureQuestion);
        // The size at which the square picture fits into its view without distortion: in a view of
        // 600x500 it would be 500x500. The height of the picture itself is checked, as a large
        // view with a small picture in it would not help the reader.
        const QSize shown =
            Ui().QuestionImage->Picture().size().scaled(Ui().QuestionImage->size(), Qt::KeepAspectRatio);
        EXPECT_GE(shown.height(), Ui().Pages->height() / 2) << "the picture is the question";
        EXPECT_GE(Ui().QuestionImage->width(), Ui().Pages->width() / 2);
        EXPECT_TRUE(Ui().AnswerList->isVisible());
        EXPECT_LE(Ui().AnswerList->sizeHint().height(), Ui().AnswerList->height()) << "every answer is visible";
        window->CloseWithoutAsking = true;
        window->close();
    }
}

TEST_F(WindowTest, ARowWithoutItsPictureShowsNoneOfAnEarlierQuestion) {
    QFile picture(Path("red.bmp"));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write(QByteArray::fromStdString(Picture(0xFF0000, "BMP")));
    picture.close();
    WriteQuestionFile(Path("rows.fkv"),
                      "[Setup]\nSaveJuornal=0\nAllZ=1\nAnRand=0\n"
                      "[V0]\nForm=2\nAllW=2\nP1=Red.BMP\nP2=red.bmp\nS1=a\nS2=b\n"
                      "[V1]\nForm=2\nAllW=2\nP1=missing.bmp\nP2=red.bmp\nS1=a\nS2=b\n",
                      false);
    Open(Path("rows.fkv"));
    Next();
    Next();
    EXPECT_TRUE(Ui().AnswerImage[0]->HasPicture()) << "the name in another letter case finds red.bmp";
    Ui().PictureRadio[0]->click();
    Next();
    // The first row held red.bmp in the question before, so a row that was merely left as it was
    // would fail here.
    EXPECT_FALSE(Ui().AnswerImage[0]->HasPicture());
    EXPECT_TRUE(Ui().AnswerImage[1]->HasPicture());
    // click() also works on a button that is not visible, so this reaches the magnifier of a row
    // that has no picture.
    Ui().AnswerMagnifier[0]->click();
    EXPECT_TRUE(QTest::qWaitFor([] { return !PreviewOpen(); }, 2000)) << "nothing to preview: it closes at once";
}

// The answer list keeps its buttons from one picture question to the next: a question with more or fewer
// answers than the last looks as it does when it is the first one shown.
TEST_F(WindowTest, APictureQuestionAfterAnotherLooksAsWhenShownFirst) {
    QFile picture(Path("red.bmp"));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write(QByteArray::fromStdString(Picture(0xFF0000, "BMP")));
    picture.close();
    // The % holds the place of the number of the last question, which `exam` fills in.
    const std::string head = "[Setup]\nSaveJuornal=0\nAllZ=%\nAnRand=0\n";
    const std::vector<std::string> questions = {
        "Form=3\nVopros=Four?\nAllW=4\nB3=1\nB4=1\nP1=red.bmp\nS1=one\nS2=two\nS3=three\nS4=four\n",
        "Form=3\nVopros=Two?\nAllW=2\nP1=red.bmp\nS1=a much longer first answer\nS2=b\n",
        "Form=3\nVopros=Three?\nAllW=3\nB3=1\nP1=red.bmp\nS1=x\nS2=y\nS3=z\n",
    };
    // Writes an exam of `count` questions beginning with questions[first], numbered anew from V0.
    // For example, first 2 and count 1 give AllZ=0 and the third question as [V0].
    const auto exam = [&](const char* name, std::size_t first, std::size_t count) {
        std::string text = head;
        text.replace(text.find('%'), 1, std::to_string(count - 1));
        for (std::size_t i = 0; i < count; ++i)
            text += "[V" + std::to_string(i) + "]\n" + questions[first + i];
        WriteQuestionFile(Path(name), text, false);
        return Path(name);
    };
    // Lets the layout settle before the picture is taken, so that both runs are compared in the
    // same finished state.
    const auto answers = [&] {
        QCoreApplication::processEvents();
        return std::make_pair(Ui().AnswerList->Count(), Ui().AnswerList->grab().toImage());
    };
    std::vector<std::pair<int, QImage>> stepped;
    Open(exam("all.fkv", 0, questions.size()));
    Next();
    Next();
    for (std::size_t n = 0; n < questions.size(); ++n) {
        ASSERT_EQ(Page(), PagePictureQuestion);
        // Grabbed before an answer is clicked, because the single questions below are grabbed
        // without a choice as well.
        stepped.push_back(answers());
        Ui().AnswerList->Item(0)->click();
        Next();
    }
    // Starts at 1: question 0 was already the first one shown in the run above, so there is
    // nothing to compare it with.
    for (std::size_t n = 1; n < questions.size(); ++n) {
        SCOPED_TRACE(n);
        window->CloseWithoutAsking = true;
        window->close();
        Open(exam("one.fkv", n, 1));
        Next();
        Next();
        ASSERT_EQ(Page(), PagePictureQuestion);
        const auto [count, image] = answers();
        EXPECT_EQ(stepped[n].first, count);
        EXPECT_TRUE(stepped[n].second == image) << "the answers look as when their question is the first";
    }
}

TEST_F(WindowTest, DamagedOrOversizedExamsAreReportedAndTheWindowStillCloses) {
    struct Case {
        const char* name;
        std::function<void(const QString&)> write;
        // Empty when any text will do; the test then only asks that exactly one box was shown.
        std::string message;
    };
    const Case cases[] = {
        {"damaged.ukv",
         [](const QString& p) { WriteWholeFile(p, std::string("\x51garbage that is not a container", 33)); },
         "The data are damaged."},
        {"empty.ukv", [](const QString& p) { WriteWholeFile(p, ""); }, "Stream read error"},
        {"huge.fkv", [](const QString& p) { WriteQuestionFile(p, "[Setup]\nAllZ=1024\n", false); }, ""},
        {"none.fkv", [](const QString& p) { WriteQuestionFile(p, "[Setup]\nAllZ=-1\n", false); }, ""},
        {"badfont.fkv", [](const QString& p) { WriteQuestionFile(p, "[Setup]\nFontRes=Arial,b\n", false); },
         "'b' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The boxes are collected over the whole test, so the list is emptied for the count of one
        // to hold in each case.
        boxes.records.clear();
        c.write(Path(c.name));
        ExamWindow& w = Open(Path(c.name));
        ASSERT_EQ(boxes.records.size(), 1u);
        if (!c.message.empty()) {
            EXPECT_EQ(boxes.records[0].Text, c.message);
        }
        // The window goes with the box: no blank page with a next button that does nothing, no closing
        // question, and nothing recorded for a run that never started.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 2000));
        // Counted again after the window has gone, since a closing question would have been added
        // only in the meantime.
        EXPECT_EQ(boxes.records.size(), 1u);
        EXPECT_FALSE(QFileInfo::exists(Path("report")));
        EXPECT_FALSE(QFileInfo::exists(Path("Journal.fqj")));
    }
}

// Answer counts outside 1..5 (1..4 with pictures) with every row shown, and answers of thousands of
// characters in one line: the window stays within the screen, and the next and don't-know buttons
// within the window.
TEST_F(WindowTest, NoAnswerCountMakesTheWindowLargerThanTheScreen) {
    // AllZ=5 gives the six questions 0 to 5. The counts 0, 1, 255 and -7 lie at or beyond the
    // edges of what the layouts can show, and the last question has two answers without a single
    // place to break the line.
    WriteUniformExam(Path("rows.ukv"),
                     std::string(SetupHead) +
                         "AllZ=5\nBolNotKnow=1\n"
                         "[V0]\nAllW=0\nB3=1\nB4=1\nB5=1\nS1=a\nS2=b\nS3=c\nS4=d\nS5=e\n"
                         "[V1]\nAllW=1\nB3=1\nB4=1\nB5=1\n"
                         "[V2]\nForm=2\nAllW=0\nB3=1\nB4=1\n"
                         "[V3]\nForm=2\nAllW=255\nB3=1\nB4=1\n"
                         "[V4]\nAllW=-7\nB3=1\nB4=1\nB5=1\n"
                         "[V5]\nForm=3\nAllW=2\nS1=" +
                         std::string(3000, 'w') + "\nS2=" + std::string(2000, 'v') + "\n",
                     {});
    for (const QSize screen : {QSize(1024, 768), QSize(1920, 1080), QSize(1280, 800)}) {
        SCOPED_TRACE(screen.height());
        Open(Path("rows.ukv"));
        window->resize(screen);
        QCoreApplication::processEvents();
        Next();
        Next();
        for (int q = 0; q < 6; ++q) {
            SCOPED_TRACE(q);
            // Goes to each question directly instead of answering its way there, so the test does
            // not depend on what can be chosen under such answer counts.
            window->Run.Position = q;
            window->ShowQuestion(window->Session().PageOfQuestion(q));
            QCoreApplication::processEvents();
            EXPECT_LE(window->height(), screen.height());
            EXPECT_LE(window->width(), screen.width());
            // The smallest size the layout allows is checked as well as the present one: with a
            // minimum above the screen's height, the window could not be made to fit at all.
            EXPECT_LE(window->minimumSizeHint().height(), screen.height());
            EXPECT_LE(window->minimumSizeHint().width(), screen.width());
            for (QWidget* button :
                 {static_cast<QWidget*>(Ui().NextButton), static_cast<QWidget*>(Ui().DontKnowChoice)}) {
                // The button's rectangle in window coordinates, however deep it is nested, must
                // lie wholly inside the window.
                const QRect place(button->mapTo(window.get(), QPoint(0, 0)), button->size());
                EXPECT_TRUE(window->rect().contains(place)) << button->objectName().toStdString();
            }
        }
        window->CloseWithoutAsking = true;
        window->close();
    }
}

TEST_F(WindowTest, PicturesOverTheSizeLimitCountAsNoPicture) {
    const std::string small = Picture(0xff0000, "BMP");
    QImage largeImage(200, 200, QImage::Format_RGB32);
    // At three bytes a pixel, 200 by 200 pixels make about 120 KB, over the 50 KB set below; the
    // small picture of 40 by 30 stays under 4 KB.
    largeImage.fill(Qt::blue);
    QByteArray large;
    QBuffer buffer(&large);
    buffer.open(QIODevice::WriteOnly);
    largeImage.save(&buffer, "BMP");
    const std::string questions = std::string(SetupHead) +
                                  "AllZ=1\n[V0]\nForm=2\nAllW=3\nB3=1\nS1=a\nS2=b\nS3=c\nP1=small.bmp\nP2=large.bmp\n"
                                  "P3=huge.bmp\n[V1]\nForm=3\nAllW=2\nP1=large.bmp\n";
    // A plain exam with its pictures beside it, one of them a sparse file of 3 GB.
    WriteQuestionFile(Path("plain.fkv"), questions, true);
    WriteWholeFile(Path("small.bmp"), small);
    WriteWholeFile(Path("large.bmp"), large.toStdString());
    QFile huge(Path("huge.bmp"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // The shift is done in 64 bits, as 3 GB does not fit into a 32-bit int. Nothing is written
    // into the file; only its length matters.
    ASSERT_TRUE(huge.resize(qint64(3) << 30));
    huge.close();
    // The container gets the small picture under the name huge.bmp, so the third row has its
    // picture here and lacks it in the plain exam. The check with the exam's name below expects
    // exactly that.
    WriteUniformExam(Path("uniform.ukv"), questions,
                     {{"small.bmp", small}, {"large.bmp", large.toStdString()}, {"huge.bmp", small}});

    qputenv("KAVRO_PICTURE_LIMIT", "50K");
    for (const char* exam : {"plain.fkv", "uniform.ukv"}) {
        SCOPED_TRACE(exam);
        Open(Path(exam));
        Next();
        Next();
        ASSERT_EQ(Page(), PagePictureAnswers);
        EXPECT_FALSE(Ui().AnswerImage[0]->isHidden());
        EXPECT_TRUE(Ui().AnswerImage[0]->HasPicture());
        EXPECT_TRUE(Ui().AnswerImage[1]->isHidden()) << "120 KB over a limit of 50 KB";
        EXPECT_EQ(Ui().AnswerImage[2]->isHidden(), std::string(exam) == "plain.fkv") << "3 GB";
        Ui().PictureRadio[0]->click();
        Next();
        ASSERT_EQ(Page(), PagePictureQuestion);
        EXPECT_FALSE(Ui().QuestionImage->HasPicture());
        window->CloseWithoutAsking = true;
        window->close();
    }
    // The variable belongs to the whole process, so it is removed before the built-in limit is
    // tried, and other tests are not affected by it.
    qunsetenv("KAVRO_PICTURE_LIMIT");
    Open(Path("plain.fkv"));
    Next();
    Next();
    EXPECT_FALSE(Ui().AnswerImage[1]->isHidden()) << "within the built-in limit";
    EXPECT_TRUE(Ui().AnswerImage[2]->isHidden()) << "3 GB is past it";
}

TEST_F(WindowTest, AWordLongerThanAnyLineMayBreakOnScreenAndStaysWholeInTheRun) {
    const std::string word(5000, 'x');
    // Neither the question nor the first answer has a space in it, so ordinary wrapping finds no
    // place to break them; the second answer shows that short text passes unchanged.
    WriteUniformExam(Path("word.ukv"), std::string(SetupHead) + "AllZ=0\n[V0]\nVopros=" + word +
                                           "\nS1=" + std::string(3000, 'y') + "\nS2=short answer\n");
    Open(Path("word.ukv"));
    Next();
    Next();
    for (const auto& [view, text] :
         {std::pair{Ui().QuestionView[0], "  " + word}, std::pair{Ui().AnswerView[0], std::string(3000, 'y')},
          std::pair{Ui().AnswerView[1], std::string("short answer")}}) {
        QString shown = view->toPlainText();
        // U+200B is a space of no width that marks where a line may break. The text between two of
        // them may be at most MaxUnbrokenRun long, plus 2 for the two blanks the view puts before
        // the question.
        for (const QString& piece : shown.split(QChar(0x200B)))
            EXPECT_LE(piece.size(), MaxUnbrokenRun + 2);
        // remove() changes `shown` itself, so it comes after the pieces have been measured.
        // Without the break marks the text must be the original, character for character.
        EXPECT_EQ(Utf8(shown.remove(QChar(0x200B))), text);
    }
    EXPECT_EQ(ReadString(window->SectionLines, "Vopros", ""), word) << "the run keeps the text as it is";
}

} // namespace
} // namespace kavro
