// The result page's new-run button: the same subject again, or another one from the subject manager.
#include "gui/mainwindow/ExamWindow.h"

#include "gui/dialogs/NewRunDialog.h"
#include "gui/dialogs/SubjectManagerDialog.h"
#include "session/SubjectChange.h"
#include "util/ProgramValues.h"

#include <QGuiApplication>

namespace kavro {

void ExamWindow::OnNewRun() {
    BuildPages();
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
    const QString current = ExamFile;
    bool started = false;
    while (!started) {
        SubjectChange change(Program(), Shares());
        const std::optional<QString> chosen = ChooseSubject(Shares());
        if (!chosen)
            break;
        ExamFile = *chosen;
        started = OpenExam();
        if (started) {
            change.Started();
        } else {
            // Its box has been shown: one entry that cannot be opened must not end the lab's session, so the
            // manager is offered again, and the current exam is kept for when it is left.
            change.NotStarted();
            CloseWithoutAsking = false;
        }
    }
    if (!started) {
        // Left without a subject: the current exam is loaded anew.
        ExamFile = current;
        LoadExam();
    }
    show();
    QGuiApplication::setQuitOnLastWindowClosed(quitOnClose);
}

} // namespace kavro
