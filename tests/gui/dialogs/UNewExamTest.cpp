/*
 * Opens the real new-exam dialog, finds its buttons by object name and checks what it offers and
 * what it writes into the global Program() values. Those values are shared state, so each test
 * resets them before it builds a dialog, and the enabled and checked buttons follow ManagerUsed as
 * it stands at that moment. ButOk carries the choices back into Program(), while ButCancel and a
 * plain close must leave it alone.
 */
#include "gui/dialogs/UNewExam.h"

#include "util/ProgramValues.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace kavro {
namespace {

// Searches nested children too and gives null when no radio button has the name. Callers use the
// result at once, so the names must match the dialog's.
QRadioButton* Radio(QWidget& dialog, const char* name) {
    return dialog.findChild<QRadioButton*>(QLatin1String(name));
}

TEST(NewExamDialogTest, TheManagerIsOfferedOnlyWhileItWasUsed) {
    for (const bool managerUsed : {true, false}) {
        // Drops what an earlier test or pass left behind; this has to happen before the dialog is
        // built.
        Program() = ProgramValues{};
        Program().ManagerUsed = managerUsed;
        TFmNewExam dialog;
        dialog.show();
        // With KAVRO_GRAB set to a directory, the dialog's picture is saved there for a look.
        if (qEnvironmentVariableIsSet("KAVRO_GRAB"))
            dialog.grab().save(qEnvironmentVariable("KAVRO_GRAB") +
                               QStringLiteral("/new-exam-%1.png").arg(managerUsed));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("New Exam"));
        EXPECT_EQ(dialog.findChild<QGroupBox*>(QStringLiteral("GBox1"))->title(), QStringLiteral("User"));
        EXPECT_EQ(dialog.findChild<QGroupBox*>(QStringLiteral("GBox2"))->title(), QStringLiteral("Exam"));
        EXPECT_TRUE(Radio(dialog, "RB11")->isChecked());
        EXPECT_EQ(Radio(dialog, "RB11")->text(), QStringLiteral(u"Новый"));
        EXPECT_EQ(Radio(dialog, "RB12")->text(), QStringLiteral(u"Текущий (тот же)"));
        EXPECT_EQ(Radio(dialog, "RB21")->text(), QStringLiteral(u"Вызов менеджера загрузки тем"));
        EXPECT_EQ(Radio(dialog, "RB22")->text(), QStringLiteral(u"Текущая тема"));
        EXPECT_EQ(Radio(dialog, "RB21")->isEnabled(), managerUsed);
        EXPECT_EQ(Radio(dialog, "RB21")->isChecked(), managerUsed);
        EXPECT_EQ(Radio(dialog, "RB22")->isChecked(), !managerUsed);
    }
}

TEST(NewExamDialogTest, OkTakesTheAnswersAndCancelOrCloseChangeNothing) {
    Program() = ProgramValues{};
    Program().ManagerUsed = true;
    {
        TFmNewExam dialog;
        dialog.show();
        // Both answers differ from the defaults, so a cancel that wrote them would show:
        // KeepExaminee would turn true and ManagerUsed false.
        Radio(dialog, "RB12")->click();
        Radio(dialog, "RB22")->click();
        EXPECT_FALSE(Radio(dialog, "RB11")->isChecked()) << "the groups' buttons exclude each other";
        EXPECT_FALSE(Radio(dialog, "RB21")->isChecked());
        dialog.findChild<QPushButton*>(QStringLiteral("ButCancel"))->click();
        EXPECT_FALSE(dialog.Accepted());
        EXPECT_FALSE(Program().KeepExaminee);
        EXPECT_TRUE(Program().ManagerUsed);
    }
    {
        TFmNewExam dialog;
        dialog.show();
        Radio(dialog, "RB12")->click();
        dialog.close();
        EXPECT_FALSE(dialog.Accepted());
        EXPECT_FALSE(Program().KeepExaminee);
    }
    {
        TFmNewExam dialog;
        dialog.show();
        Radio(dialog, "RB12")->click();
        Radio(dialog, "RB22")->click();
        dialog.findChild<QPushButton*>(QStringLiteral("ButOk"))->click();
        EXPECT_TRUE(dialog.Accepted());
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(Program().KeepExaminee);
        EXPECT_FALSE(Program().ManagerUsed);
    }
    // No reset here: this dialog is built from the ManagerUsed = false that the accepted one left
    // in Program().
    TFmNewExam later;
    EXPECT_FALSE(later.findChild<QRadioButton*>(QStringLiteral("RB21"))->isEnabled())
        << "once the current subject was chosen, the manager is never offered again";
}

} // namespace
} // namespace kavro
