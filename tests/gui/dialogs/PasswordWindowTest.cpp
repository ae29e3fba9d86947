// The password check on the real registration page: two workstations sharing one register.
#include "gui/dialogs/PasswordDialog.h"
#include "gui/mainwindow/ExamWindow.h"
#include "passwords/PasswordRegister.h"

#include "gui/dialogs/MessageBoxes.h"
#include "support/ExamFiles.h"
#include "support/QuietServices.h"
#include "texts/Cp1251.h"
#include "texts/FormatNumbers.h"
#include "util/FileBackends.h"
#include "util/ProgramValues.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kavro {
namespace {

// The services of a workstation whose only module is the password register.
struct RegisterServices : test::QuietServices {
    // Filled in after the window exists: the window needs its services at construction, and the
    // services need the window for the check, so one of the two must come later.
    QWidget* window = nullptr;
    PasswordCheckOutcome CheckExamineePassword(const RunContext& context) override {
        return RunPasswordCheck(context, window);
    }
};

// Gives each test its own program directory, with an exam that asks for a password, and puts the
// seams in place so that message boxes and confirmations are answered without a user. Windows made
// by one test share the directory, and through it the register file, which is what makes them act
// as separate workstations.
class PasswordWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        test::UseProgramDir(dir.path());
        test::WriteQuestionFile(dir.filePath(QStringLiteral("exam.fkv")),
                                "[Setup]\nSaveJuornal=1\nSpisok=0\nYesPassword=1\nDublPwrd=1\nAllZ=1\n[V0]\n[V1]\n",
                                false);
    }

    // A workstation on the registration page with the examinee typed in, after one press of the next button.
    std::unique_ptr<ExamWindow> Register(const char* name, const char* password) {
        // Leaves the window on whatever page the password check led to, so the caller tells
        // success from refusal by the page index. The services are shared with the window and stay
        // alive after this function returns.
        auto services = std::make_shared<RegisterServices>();
        auto window = std::make_unique<ExamWindow>(ServicesOf(services));
        services->window = window.get();
        window->ExamFile = dir.filePath(QStringLiteral("exam.fkv"));
        // The window only borrows the fixture's generator, so it must be destroyed before the
        // fixture, as windows local to a test are.
        window->Generator = &random;
        window->resize(1024, 768);
        window->show();
        window->LoadExam();
        ExamWindowUi& ui = window->Ui();
        // Two presses lead from the loaded exam to the registration page; the check after them
        // stops a changed page order from going unnoticed.
        ui.NextButton->click();
        ui.NextButton->click();
        EXPECT_EQ(ui.Pages->currentIndex(), PageRegistration);
        ui.GroupField->setEditText(QStringLiteral("10A"));
        ui.NameField->setEditText(QString::fromUtf8(name));
        ui.PasswordField->setText(QString::fromUtf8(password));
        // This press runs the password check, and with it any confirmation, before returning.
        ui.NextButton->click();
        return window;
    }

    static void Close(ExamWindow& window) {
        // Set first, so that closing in the middle of an exam does not stop at a question.
        window.CloseWithoutAsking = true;
        window.close();
    }

    QTemporaryDir dir;
    MessageBoxSeam boxes;
    PasswordDialogSeam dialogs;
    Random random{5};
};

TEST_F(PasswordWindowTest, ASecondWorkstationKnowsTheExamineeByHisFirstPassword) {
    // One answer is enough: only the first registration of the name asks for a confirmation.
    dialogs.answers = {"abc"};
    auto first = Register("Иванов", "abc");
    EXPECT_EQ(first->Ui().Pages->currentIndex(), PageTextAnswers);
    EXPECT_TRUE(boxes.records.empty());
    Close(*first);

    // The same name in capitals finds the entry made by the first window, so the wrong password is
    // refused instead of a second examinee being registered.
    auto second = Register("ИВАНОВ", "abd");
    ExamWindowUi& ui = second->Ui();
    EXPECT_EQ(ui.Pages->currentIndex(), PageRegistration);
    ASSERT_EQ(boxes.records.size(), 1u);
    EXPECT_EQ(boxes.records[0].Text, second->Texts.U_NOTPASSWORD);
    EXPECT_TRUE(ui.PasswordField->text().isEmpty());
    // The single entry is the one from the first window; the second added none.
    EXPECT_EQ(dialogs.shown.size(), 1u) << "a known name is not asked to confirm";

    ui.PasswordField->setText(QStringLiteral("abc"));
    ui.NextButton->click();
    EXPECT_EQ(ui.Pages->currentIndex(), PageTextAnswers);
    Close(*second);

    TextLines lines;
    LoadRegister(RegisterFilePath(dir.path()), lines);
    // One line after two sign-ins: the second workstation used the existing entry and did not add
    // its own spelling of the name.
    ASSERT_EQ(lines.Count(), 1);
    // The last field is cut off at the final @ and not compared; what remains is name, password
    // and group, with the name as first typed.
    EXPECT_EQ(lines[0].substr(0, lines[0].rfind('@')), ToCp1251(QStringLiteral(u"Иванов@abc@10A")));
}

// The window empties its own field when the check says so: a mistyped confirmation does, a cancelled one
// leaves the password for another try.
TEST_F(PasswordWindowTest, TheWindowEmptiesItsPasswordFieldOnlyWhenTheCheckSaysSo) {
    // A nullopt answer stands for a cancelled confirmation.
    dialogs.answers = {std::nullopt};
    auto cancelled = Register("Петров", "pw");
    EXPECT_EQ(cancelled->Ui().Pages->currentIndex(), PageRegistration);
    EXPECT_EQ(cancelled->Ui().PasswordField->text(), QStringLiteral("pw"));
    Close(*cancelled);

    // The confirmation "p" differs from the typed "pw". The same name is asked to confirm again
    // because the cancelled attempt did not register it.
    dialogs.answers = {"p"};
    auto mistyped = Register("Петров", "pw");
    EXPECT_EQ(mistyped->Ui().Pages->currentIndex(), PageRegistration);
    EXPECT_TRUE(mistyped->Ui().PasswordField->text().isEmpty());
    Close(*mistyped);
}

TEST_F(PasswordWindowTest, AWorkstationThatCannotCheckPasswordsOrKeepJournalsRefusesSuchAnExam) {
    struct Case {
        const char* what;
        bool journals, passwords;
        // A pointer to member names the expected text, which is then read from the window's own
        // texts at the end of the loop.
        std::string InterfaceTexts::*box;
    } const cases[] = {
        {"no password register", true, false, &InterfaceTexts::U_NOPASSWORDCHECK},
        {"no journals", false, true, &InterfaceTexts::U_NOJOURNALS},
        {"nothing", false, false, &InterfaceTexts::U_NOJOURNALS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The seam belongs to the fixture and keeps its records between cases, so the count of one
        // below needs a fresh start.
        boxes.records.clear();
        auto all = std::make_shared<RegisterServices>();
        ExamServices services = ServicesOf(all);
        // An empty service pointer is how a workstation without that module looks to the window.
        // With both missing, the journals are the one reported.
        if (!c.journals)
            services.Journals.reset();
        if (!c.passwords)
            services.Passwords.reset();
        ExamWindow window(services);
        window.ExamFile = dir.filePath(QStringLiteral("exam.fkv"));
        window.show();
        window.LoadExam();
        // Pending events are run before the window's visibility is read.
        QCoreApplication::processEvents();
        EXPECT_FALSE(window.isVisible()) << "the exam is refused and the window closes";
        ASSERT_EQ(boxes.records.size(), 1u);
        EXPECT_EQ(boxes.records[0].Kind, MessageBoxKind::Error);
        EXPECT_EQ(boxes.records[0].Text, window.Texts.*c.box);
    }
}

TEST_F(PasswordWindowTest, AHeldRegisterKeepsTheRegistrationPageWithItsReason) {
    dialogs.answers = {"abc"};
    // Creates the register with one known name. The window is a temporary that lives until the end
    // of this statement, so Close still has a valid object.
    Close(*Register("Иванов", "abc"));
    boxes.records.clear();

    ScopedRetryPolicy quick{{3, 10}};
    const QString path = RegisterFilePath(dir.path());
    // Opened without sharing and kept until the test ends, so the check started below cannot open
    // the register.
    auto holder = OpenFile(path, ReadWriteShareNone);
    ASSERT_TRUE(holder);
    // The password is wrong on purpose: had the register been read, the box would carry the
    // wrong-password text instead of the busy one.
    auto window = Register("Иванов", "wrong");
    EXPECT_EQ(window->Ui().Pages->currentIndex(), PageRegistration);
    ASSERT_EQ(boxes.records.size(), 1u);
    EXPECT_EQ(boxes.records[0].Kind, MessageBoxKind::Error);
    EXPECT_EQ(boxes.records[0].Text, FormatTexts(window->Texts.U_PWLBUSY, {ToCp1251(path)}));
    // The one confirmation comes from the registration that created the register.
    EXPECT_TRUE(dialogs.shown.size() == 1u) << "no confirmation of a new name on a register that was not read";
    Close(*window);
}

} // namespace
} // namespace kavro
