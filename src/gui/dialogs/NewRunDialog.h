#pragma once
// NewRunDialog, asked by the result page's new-run button: a new or the current examinee, and the subject
// manager or the current subject. Ok puts the answers into KeepExaminee and ManagerUsed.

#include <QDialog>

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace kavro {

class NewRunDialog : public QDialog {
    Q_OBJECT
public:
    explicit NewRunDialog(QWidget* parent = nullptr);

    QGroupBox* ExamineeChoice = nullptr;
    QRadioButton* NewExamineeChoice = nullptr;
    QRadioButton* SameExamineeChoice = nullptr;
    QGroupBox* ExamChoice = nullptr;
    QRadioButton* ManagerExamChoice = nullptr;
    QRadioButton* SameExamChoice = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;

    /// True only once Ok was pressed.
    bool Accepted() const { return accepted; }

    void OnOk();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Reset();

    bool accepted = false;
};

} // namespace kavro
