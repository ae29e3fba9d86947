// The result page's new-run button: the same subject again, or another one from the subject manager.
#include "gui/mainwindow/ExamWindow.h"

#include "gui/dialogs/MessageBoxes.h"
#include "gui/dialogs/NewRunDialog.h"
#include "gui/dialogs/SubjectManagerDialog.h"
#include "util/KavroError.h"
#include "util/ProgramValues.h"

#include <QGuiApplication>

namespace kavro {

void ExamWindow::OnNewRun() {
    bool accepted = false;
    {
        NewRunDialog dialog(this);
        dialog.exec();
        accepted = dialog.Accepted();
    }
    if (!accepted)
        return;
    if (!Program().ManagerUsed) {
        NewRun();
        return;
    }
    // While the main window is hidden, the manager is the program's only window: its closing must not
    // end the program.
    const bool quitOnClose = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    hide();
    const std::optional<QString> chosen = ChooseSubject(Shares());
    if (chosen)
        ExamFile = *chosen;
    try {
        // The exam is loaded anew, even when no other subject was chosen, and shown once.
        LoadExam();
        show();
    } catch (const KavroError& error) {
        ShowErrorBox(Texts.U_ERROR, error.what());
    }
    QGuiApplication::setQuitOnLastWindowClosed(quitOnClose);
}

} // namespace kavro
