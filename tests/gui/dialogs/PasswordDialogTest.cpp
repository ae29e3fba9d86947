// The confirmation dialog, shown for real and answered through its seam.
#include "gui/dialogs/PasswordDialog.h"

#include "files/Codec.h"
#include "files/Keys.h"
#include "gui/dialogs/MessageBoxes.h"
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

// One dialog object goes through two showings, so the test also covers state carried from one to
// the next: rejected by Escape, then accepted, then cleared by Reset.
TEST(PasswordDialogTest, OnlyTheOkButtonConfirms) {
    PasswordDialog dialog;
    EXPECT_FALSE(dialog.Confirmed());
    EXPECT_EQ(dialog.Password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dialog.OkButton->isDefault());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Password Dialog"));

    dialog.show();
    // The key goes to the input field, not the dialog, as it would for a user who is typing; the
    // field has to let Escape through.
    QTest::keyClick(dialog.Password, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.Confirmed());

    dialog.show();
    QTest::keyClicks(dialog.Password, QStringLiteral("abc"));
    QTest::keyClick(dialog.Password, Qt::Key_Return); // the default button
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.Confirmed());
    // Confirmed stays true after the dialog has closed, so a dialog that is used again needs Reset
    // before its answer means anything.
    dialog.Reset();
    EXPECT_FALSE(dialog.Confirmed());
}

// Without a seam the real dialog runs modally: type into it from a timer, then press a key.
std::optional<std::string> AnswerRealDialog(const InterfaceTexts& texts, const QString& typed, int key, QString* title,
                                            QString* prompt) {
    // A zero timer fires only when an event loop runs, which here is the loop of the modal dialog
    // opened below. Capturing by reference works because this function does not return before that
    // dialog is closed.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<PasswordDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        *title = dialog->windowTitle();
        *prompt = dialog->Prompt->text();
        dialog->Password->insert(typed); // QTest types ASCII only
        QTest::keyClick(dialog->Password, static_cast<Qt::Key>(key));
    });
    // Blocks until the key press above ends the dialog; by then title and prompt have been filled
    // in.
    return AskPasswordConfirmation(texts, nullptr);
}

TEST(PasswordDialogTest, TheRealDialogShowsTheTextsAndGivesWhatWasTyped) {
    const InterfaceTexts texts = DefaultInterfaceTexts();
    QString title, prompt;
    // The text is typed as Unicode and comes back as CP1251, the encoding used for the comparison.
    EXPECT_EQ(AnswerRealDialog(texts, QStringLiteral("Пароль1"), Qt::Key_Return, &title, &prompt),
              Cp1251Text("Пароль1"));
    EXPECT_EQ(title, QStringLiteral("Подтверждение пароля"));
    EXPECT_EQ(prompt, QStringLiteral("Введите свой пароль"));
    // Escape gives nullopt although text was typed, so a cancelled dialog can be told apart from
    // an empty password.
    EXPECT_EQ(AnswerRealDialog(texts, QStringLiteral("typed"), Qt::Key_Escape, &title, &prompt), std::nullopt);
}

} // namespace
} // namespace kavro
