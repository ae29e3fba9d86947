#pragma once
// SubjectManagerDialog, the subject manager: lists the subjects of the manager file named at start-up, grouped by
// subject group, and hands back the one the examinee starts. The choice rules live in SubjectManager.

#include "exam/ExamServices.h"
#include "exam/SubjectManager.h"

#include <QDialog>
#include <QString>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace kavro {

class SubjectManagerDialog : public QDialog {
    Q_OBJECT
public:
    /// Reads Program().StartFilePath; `services` connects the share of a chosen exam.
    explicit SubjectManagerDialog(ShareService& services, QWidget* parent = nullptr);

    QLabel* ManagerPicture = nullptr;
    QGroupBox* SubjectGroupFrame = nullptr;
    QComboBox* SubjectGroupField = nullptr;
    QGroupBox* SubjectsFrame = nullptr;
    QListWidget* SubjectList = nullptr;
    QPushButton* StartButton = nullptr;
    QPushButton* CancelButton = nullptr;

    /// Set only when the dialog was left with Start.
    bool ExamChosen = false;
    QString ChosenExamPath;

    const SubjectManager& Subjects() const { return subjects; }

    void OnSubjectGroupChanged(int index);
    void OnSubjectClicked();
    void OnSubjectChecked(QListWidgetItem* item);
    void OnStart();
    void OnCancel();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Reset();
    void ShowSubjects();
    void ShowMarks();
    void PlaceBoxes();

    ShareService& services;
    SubjectManager subjects;
    bool updating = false; ///< marks set by the dialog itself are no user toggles
};

/// Shows the subject manager modally: the chosen exam path, or nullopt when it was left without one.
std::optional<QString> ChooseSubject(ShareService& services, QWidget* parent = nullptr);

} // namespace kavro
