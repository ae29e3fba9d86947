// The confirmation dialog and the window side of the password check, answered through the seams.
#include "gui/dialogs/UPassword.h"

#include "files/Codec.h"
#include "files/Keys.h"
#include "gui/dialogs/UError.h"
#include "passwords/PasswordRegister.h"
#include "support/ExamFiles.h"
#include "texts/Cp1251.h"
#include "texts/FormatNumbers.h"
#include "util/FileBackends.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace kavro {
namespace {

using test::Cp1251Text;

// One dialog object goes through a rejection, an acceptance and a reset, so Confirmed() is checked
// for following the latest outcome and not just its starting value.
TEST(PasswordDlgTest, OnlyTheOkButtonConfirms) {
    TPasswordDlg dialog;
    EXPECT_FALSE(dialog.Confirmed());
    EXPECT_EQ(dialog.Password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dialog.OKBtn->isDefault());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Password Dialog"));

    dialog.show();
    // Escape is sent to the edit field, not to the dialog, so this also shows that the field lets
    // the key through to close the window.
    QTest::keyClick(dialog.Password, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.Confirmed());

    dialog.show();
    QTest::keyClicks(dialog.Password, QStringLiteral("abc"));
    QTest::keyClick(dialog.Password, Qt::Key_Return); // the default button
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.Confirmed());
    // After an acceptance, FormCreate brings the dialog back to unconfirmed; without that, an
    // earlier confirmation would still count.
    dialog.FormCreate();
    EXPECT_FALSE(dialog.Confirmed());
}

// Without a seam the real dialog runs modally: type into it from a timer, then press a key.
std::optional<std::string> AnswerRealDialog(const InterfaceTexts& texts, const QString& typed, int key, QString* title,
                                            QString* prompt) {
    // A zero timer fires once an event loop runs, here the modal dialog's own, because the call
    // below blocks until the dialog closes. The captured references stay valid for the same
    // reason: this function is still waiting when the lambda runs.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TPasswordDlg*>(QApplication::activeModalWidget());
        // With no password dialog active, title and prompt keep their old values and no key is
        // sent.
        if (!dialog)
            return;
        *title = dialog->windowTitle();
        *prompt = dialog->Prompt->text();
        dialog->Password->insert(typed); // QTest types ASCII only
        QTest::keyClick(dialog->Password, static_cast<Qt::Key>(key));
    });
    return AskPasswordConfirmation(texts, nullptr);
}

// The Cyrillic input comes back as Cp1251 bytes, the encoding the register's text is written in
// below. Escape gives nullopt, which keeps a cancelled dialog apart from an empty password.
TEST(PasswordDlgTest, TheRealDialogShowsTheTextsAndGivesWhatWasTyped) {
    const InterfaceTexts texts = DefaultInterfaceTexts();
    QString title, prompt;
    EXPECT_EQ(AnswerRealDialog(texts, QStringLiteral("Пароль1"), Qt::Key_Return, &title, &prompt),
              Cp1251Text("Пароль1"));
    EXPECT_EQ(title, QStringLiteral("Подтверждение пароля"));
    EXPECT_EQ(prompt, QStringLiteral("Введите свой пароль"));
    EXPECT_EQ(AnswerRealDialog(texts, QStringLiteral("typed"), Qt::Key_Escape, &title, &prompt), std::nullopt);
}

// Runs the password check against a register file in a temporary directory. The date, the random
// source and the answers to boxes and dialogs are fixed by the fixture, so the file's decoded text
// can be compared exactly.
class PasswordCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings.UsePasswords = true;
        settings.JournalDir = dir.path();
        // This date appears as 01/09/24 at the end of every line the expectations below build for
        // a new entry.
        options.Today = [] { return QDate(2024, 9, 1); };
        // The options get pointers to fixture members, which outlive every check; the caller's
        // register lines can then be read from lines afterwards.
        options.Random = &random;
        options.RegisterLines = &lines;
    }

    // Replaces the whole file, since opening with WriteOnly truncates it. A failed ASSERT leaves
    // just this helper, not the test that called it.
    void PutRegister(const std::string& utf8) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(ScrambleWithHeader(Cp1251Text(utf8), RegisterFileKey(), 120)));
    }
    // A missing file gives a marker text that equals none of the expected registers, so a
    // comparison fails with a readable message.
    std::string PlainRegister() const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? UnscrambleBytes(file.readAll().toStdString(), RegisterFileKey(), {})
                                              : std::string("<missing>");
    }

    // The examinee is stored in the fixture before the context is built from it. Its first field
    // is fixed at A1, which therefore comes back as the third field of a line saved through this
    // method, as in Петров@pw@A1@01/09/24.
    PasswordCheckOutcome Check(const char* name, const char* password, QWidget* parent = nullptr) {
        examinee = {"A1", Cp1251Text(name), Cp1251Text(password)};
        const RunContext context{settings, run, examText, texts, examFile, examinee};
        return RunPasswordCheck(context, parent, options);
    }

    QTemporaryDir dir;
    // Computed from dir, so dir has to stay declared above it: members are initialised in
    // declaration order.
    QString path = RegisterFilePath(dir.path());
    ScopedRetryPolicy quick{{3, 10}};
    Random random{3};
    ExamSettings settings;
    ExamRun run;
    TextLines examText;
    TextLines lines;
    InterfaceTexts texts = DefaultInterfaceTexts();
    QString examFile;
    Examinee examinee;
    PasswordCheckOptions options;
    // Both seams replace modal windows that would block the test: answers are queued before a
    // check, and what was asked is read back after it.
    MessageBoxSeam boxes;
    PasswordDialogSeam dialogs;
};

// Every row starts from a register that holds Иванов with the password abc. The first two rows
// meet the known name, the next four a new name, and the last three a new name with a password
// somebody already has.
TEST_F(PasswordCheckTest, EachCaseAsksWhatItMustAndRegistersOnlyWhenAccepted) {
    enum Box { NoBox, WrongBox, TakenBox };
    struct Case {
        const char* name;
        const char* password;
        bool confirm;
        // Used from the front, one for each dialog shown. The rows with a taken password queue one
        // that stays unused, because their outcome is decided in the box and dialogShown is false.
        std::deque<std::optional<std::string>> dialogAnswers;
        std::deque<bool> boxAnswers; // Yes: type another password
        bool accepted, cleared, dialogShown;
        Box box;
        bool saved;
    } const cases[] = {
        {"ИВАНОВ", "abc", true, {}, {}, true, false, false, NoBox, false},             // known
        {"Иванов", "abd", true, {}, {}, false, true, false, WrongBox, false},          // wrong
        {"Петров", "pw", true, {"pw"}, {}, true, false, true, NoBox, true},            // new, confirmed
        {"Петров", "pw", true, {std::nullopt}, {}, false, false, true, NoBox, false},  // new, cancelled
        {"Петров", "pw", true, {"pW"}, {}, false, true, true, WrongBox, false},        // new, typed differently
        {"Петров", "pw", false, {}, {}, true, false, false, NoBox, true},              // new, no confirmation
        {"Петров", "abc", true, {"abc"}, {true}, false, true, false, TakenBox, false}, // taken, types another
        {"Петров", "abc", true, {"abc"}, {false}, true, false, false, TakenBox, true}, // taken, insists
        {"Петров", "abc", false, {}, {false}, true, false, false, TakenBox, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.password + (c.confirm ? " confirming" : ""));
        // Written anew for each row, because accepted new names add a line to the file.
        PutRegister("Иванов@abc@A1@01/09/24\n");
        const std::string before = PlainRegister();
        settings.ConfirmPassword = c.confirm;
        dialogs.answers = c.dialogAnswers;
        // The seams live as long as the test, so records of the previous row have to go before the
        // counts below mean anything.
        dialogs.shown.clear();
        boxes.answers = c.boxAnswers;
        boxes.records.clear();

        const PasswordCheckOutcome outcome = Check(c.name, c.password);
        EXPECT_EQ(outcome.Accepted, c.accepted);
        EXPECT_EQ(outcome.ClearPassword, c.cleared);
        // Fatal on a wrong count, since the lines below index the first record.
        ASSERT_EQ(dialogs.shown.size(), c.dialogShown ? 1u : 0u);
        if (c.dialogShown) {
            EXPECT_EQ(dialogs.shown[0].Caption, texts.U_DLDPASSW);
            EXPECT_EQ(dialogs.shown[0].Prompt, texts.U_DLDPASSWEDIT);
        }
        ASSERT_EQ(boxes.records.size(), c.box == NoBox ? 0u : 1u);
        if (c.box != NoBox) {
            EXPECT_EQ(boxes.records[0].Caption, texts.U_WARNING);
            EXPECT_EQ(boxes.records[0].Kind,
                      c.box == WrongBox ? MessageBoxKind::Warning : MessageBoxKind::ConfirmInformation);
            EXPECT_EQ(boxes.records[0].Text, c.box == WrongBox ? texts.U_NOTPASSWORD : texts.U_YESPASSW);
        }
        // The first line is kept and the new one is added after CR LF, with no line break at the
        // end. For the row Петров / pw this gives Иванов@abc@A1@01/09/24, CR LF,
        // Петров@pw@A1@01/09/24.
        const std::string saved =
            Cp1251Text(std::string("Иванов@abc@A1@01/09/24\r\nПетров@") + c.password + "@A1@01/09/24");
        EXPECT_EQ(PlainRegister(), c.saved ? saved : before);
    }
}

// No register exists at the first check, which creates it. The later checks show how entries are
// compared: петров finds Петров whatever the case, but PW is not pw.
TEST_F(PasswordCheckTest, AFirstExamineeStartsTheRegister) {
    settings.ConfirmPassword = false;
    EXPECT_TRUE(Check("Петров", "pw").Accepted);
    EXPECT_EQ(PlainRegister(), Cp1251Text("Петров@pw@A1@01/09/24"));
    EXPECT_EQ(lines.Count(), 1) << "the caller's register holds the file's lines";
    EXPECT_TRUE(Check("петров", "pw").Accepted);
    EXPECT_FALSE(Check("петров", "PW").Accepted);
}

TEST_F(PasswordCheckTest, ANameRegisteredDuringTheConfirmationDecidesAgain) {
    // Another workstation registers the same new name while this examinee types his password again.
    for (const char* theirs : {"pw", "other"}) {
        SCOPED_TRACE(theirs);
        // Each pass begins without a register, so the name is still new when the check starts.
        ForceDeleteFile(path);
        dialogs.answers = {"pw"};
        boxes.records.clear();
        const std::string entry = Cp1251Text(std::string("Петров@") + theirs + "@B2@31/08/24");
        // The date is asked for just before the save: the other workstation writes at that moment.
        options.Today = [&, entry] {
            TextLines other;
            EXPECT_EQ(SaveRegisterEntry(path, entry, other, random), RegisterSave::Saved);
            return QDate(2024, 9, 1);
        };
        const PasswordCheckOutcome outcome = Check("Петров", "pw");
        // The queued dialog answer matches the typed password in both passes, so the other
        // workstation's line alone decides: the same password is accepted without a box, a
        // different one is refused with one.
        EXPECT_EQ(outcome.Accepted, std::string(theirs) == "pw");
        EXPECT_EQ(boxes.records.size(), std::string(theirs) == "pw" ? 0u : 1u);
        EXPECT_EQ(PlainRegister(), entry) << "no second line for the name";
    }
}

// The at sign separates fields and a line break separates entries, so neither may enter the
// register. ClearPassword is true just for the rows where the password itself is at fault.
TEST_F(PasswordCheckTest, WhatCannotBeCheckedIsRefusedWithItsReason) {
    const std::string foreign =
        ScrambleWithHeader(Cp1251Text("Петров@pw@A1@01/09/24"), "the key of another workstation", 120);
    const struct {
        const char* name;
        const char* password;
        bool foreignRegister;
        std::string box;
        bool cleared;
    } cases[] = {
        {"Петров", "pw", true, FormatTexts(texts.U_PWLNOTREGISTER, {ToCp1251(path)}), false},
        {"Пет@ров", "pw", false, texts.U_NAMECHARS, false},
        {"Петров", "p@w", false, texts.U_PASSWCHARS, true},
        {"Петров", "p\r\nw", false, texts.U_PASSWCHARS, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.password);
        if (c.foreignRegister) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray::fromStdString(foreign));
        } else {
            // Without a register a plain new name would be accepted, so the refusal in these rows
            // comes from the characters.
            QFile::remove(path);
        }
        boxes.records.clear();
        dialogs.answers = {c.password};
        const PasswordCheckOutcome outcome = Check(c.name, c.password);
        EXPECT_FALSE(outcome.Accepted);
        EXPECT_EQ(outcome.ClearPassword, c.cleared);
        ASSERT_EQ(boxes.records.size(), 1u);
        EXPECT_EQ(boxes.records[0].Text, c.box);
        EXPECT_TRUE(dialogs.shown.empty()) << "nothing to confirm";
        if (c.foreignRegister) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll().toStdString(), foreign) << "a foreign register is never written over";
        }
    }
    EXPECT_NE(texts.U_PWLNOTREGISTER.find(ToCp1251(QStringLiteral(u"Файл паролей"))), std::string::npos);
}

// The hook records the shares instead of disconnecting them, and the three checks share one
// register: the second one adds Петров with pw, which makes bad a wrong password in the third.
TEST_F(PasswordCheckTest, ShareConnectionsAreCancelledUnlessTheCheckEndedAtOnce) {
    std::vector<QString> cancelled;
    options.DisconnectShare = [&](const QString& share) { cancelled.push_back(share); };
    settings.JournalOnShare = true;
    settings.StayConnected = false;
    settings.SharePath = "\\\\server\\exams";
    const QString share = QStringLiteral("\\\\server\\exams");

    dialogs.answers = {std::nullopt};
    EXPECT_FALSE(Check("Петров", "pw").Accepted);
    EXPECT_TRUE(cancelled.empty()) << "a cancelled confirmation leaves the share alone";

    dialogs.answers = {"pw"};
    EXPECT_TRUE(Check("Петров", "pw").Accepted);
    // The order counts: the configured share comes first, then the journal directory.
    EXPECT_EQ(cancelled, (std::vector<QString>{share, dir.path()}));

    cancelled.clear();
    // StayConnected spares the configured share but not the journal directory, and a refused
    // password cancels the connection just as an accepted one does.
    settings.StayConnected = true;
    EXPECT_FALSE(Check("Петров", "bad").Accepted);
    EXPECT_EQ(cancelled, std::vector<QString>{dir.path()});
}

} // namespace
} // namespace kavro
