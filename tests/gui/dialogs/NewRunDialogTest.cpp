/*
 * Tests the dialog that asks, before another run, who takes the exam and which exam it is. The
 * dialog talks to the rest of the program through the global Program() values: ManagerUsed decides
 * what it offers, and OK writes KeepExaminee and ManagerUsed back. Because that state outlives a
 * dialog, each test resets it first and then sets what it needs before building one. Controls are
 * found by object name, so renaming them in the dialog breaks these tests.
 */
#include "gui/dialogs/NewRunDialog.h"

#include "util/ProgramValues.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace kavro {
namespace {

// The name must belong to a radio button inside the dialog: findChild gives null for an unknown
// name, and the callers use the result directly.
QRadioButton* Radio(QWidget& dialog, const char* name) {
    return dialog.findChild<QRadioButton*>(QLatin1String(name));
}

TEST(NewRunDialogTest, TheManagerIsOfferedOnlyWhileItWasUsed) {
    for (const bool managerUsed : {true, false}) {
        Program() = ProgramValues{};
        // Set before the dialog is constructed, so that its initial state can follow the flag.
        // With true the manager choice is enabled and checked; with false it is disabled and the
        // current subject is checked instead.
        Program().ManagerUsed = managerUsed;
        NewRunDialog dialog;
        dialog.show();
        // With KAVRO_GRAB set to a directory, the dialog's picture is saved there for a look.
        if (qEnvironmentVariableIsSet("KAVRO_GRAB"))
            dialog.grab().save(qEnvironmentVariable("KAVRO_GRAB") +
                               QStringLiteral("/new-exam-%1.png").arg(managerUsed));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("New Exam"));
        EXPECT_EQ(dialog.findChild<QGroupBox*>(QStringLiteral("examineeChoice"))->title(), QStringLiteral("User"));
        EXPECT_EQ(dialog.findChild<QGroupBox*>(QStringLiteral("examChoice"))->title(), QStringLiteral("Exam"));
        EXPECT_TRUE(Radio(dialog, "newExamineeChoice")->isChecked());
        EXPECT_EQ(Radio(dialog, "newExamineeChoice")->text(), QStringLiteral(u"Новый"));
        EXPECT_EQ(Radio(dialog, "sameExamineeChoice")->text(), QStringLiteral(u"Текущий (тот же)"));
        EXPECT_EQ(Radio(dialog, "managerExamChoice")->text(), QStringLiteral(u"Вызов менеджера загрузки тем"));
        EXPECT_EQ(Radio(dialog, "sameExamChoice")->text(), QStringLiteral(u"Текущая тема"));
        EXPECT_EQ(Radio(dialog, "managerExamChoice")->isEnabled(), managerUsed);
        EXPECT_EQ(Radio(dialog, "managerExamChoice")->isChecked(), managerUsed);
        EXPECT_EQ(Radio(dialog, "sameExamChoice")->isChecked(), !managerUsed);
    }
}

TEST(NewRunDialogTest, OkTakesTheAnswersAndCancelOrCloseChangeNothing) {
    Program() = ProgramValues{};
    Program().ManagerUsed = true;
    {
        // Both choices are moved away from their defaults before Cancel, so a dialog that wrote to
        // Program() on each click would be caught here.
        NewRunDialog dialog;
        dialog.show();
        Radio(dialog, "sameExamineeChoice")->click();
        Radio(dialog, "sameExamChoice")->click();
        EXPECT_FALSE(Radio(dialog, "newExamineeChoice")->isChecked()) << "the groups' buttons exclude each other";
        EXPECT_FALSE(Radio(dialog, "managerExamChoice")->isChecked());
        dialog.findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
        EXPECT_FALSE(dialog.Accepted());
        EXPECT_FALSE(Program().KeepExaminee);
        EXPECT_TRUE(Program().ManagerUsed);
    }
    {
        // Closing the window is a separate path from the Cancel button and must drop the choice in
        // the same way. ManagerUsed is still true from the setup above.
        NewRunDialog dialog;
        dialog.show();
        Radio(dialog, "sameExamineeChoice")->click();
        dialog.close();
        EXPECT_FALSE(dialog.Accepted());
        EXPECT_FALSE(Program().KeepExaminee);
    }
    {
        NewRunDialog dialog;
        dialog.show();
        Radio(dialog, "sameExamineeChoice")->click();
        Radio(dialog, "sameExamChoice")->click();
        // Only this button stores the choices: the same examinee sets KeepExaminee, and the same
        // exam clears ManagerUsed.
        dialog.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        EXPECT_TRUE(dialog.Accepted());
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(Program().KeepExaminee);
        EXPECT_FALSE(Program().ManagerUsed);
    }
    // Built on the values that OK has just written, without a reset in between, so it sees
    // ManagerUsed as false.
    NewRunDialog later;
    EXPECT_FALSE(later.findChild<QRadioButton*>(QStringLiteral("managerExamChoice"))->isEnabled())
        << "once the current subject was chosen, the manager is never offered again";
}

} // namespace
} // namespace kavro
