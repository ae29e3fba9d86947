#pragma once
// Answers the new-run dialog and the subject managers a window test opens with the new-run button.

#include "../ModalAnswer.h"
#include "gui/dialogs/NewRunDialog.h"
#include "gui/dialogs/SubjectManagerDialog.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <vector>

namespace kavro::test {

/// The next new-run dialog: the same or a new examinee, the subject manager or the current subject, Ok.
inline void AnswerNewRun(bool keepExaminee, bool manager) {
    AnswerNextModal<NewRunDialog>([keepExaminee, manager](NewRunDialog& dialog) {
        (keepExaminee ? dialog.SameExamineeChoice : dialog.NewExamineeChoice)->click();
        (manager ? dialog.ManagerExamChoice : dialog.SameExamChoice)->click();
        dialog.OkButton->click();
    });
}

/// The next subject managers in turn, one for each row of `rows`: subject group `subjectGroup`, then that
/// row and Start; a row of -1 cancels.
inline void AnswerManagers(std::vector<int> rows, int subjectGroup = 0) {
    if (rows.empty())
        return;
    AnswerNextModal<SubjectManagerDialog>([rows, subjectGroup](SubjectManagerDialog& manager) {
        // The next answer waits for the next manager: this one is hidden before the answer runs again.
        AnswerManagers({rows.begin() + 1, rows.end()}, subjectGroup);
        manager.SubjectGroupField->setCurrentIndex(subjectGroup);
        if (rows.front() < 0) {
            manager.CancelButton->click();
            return;
        }
        manager.SubjectList->setCurrentRow(rows.front());
        manager.StartButton->click();
    });
}

} // namespace kavro::test
