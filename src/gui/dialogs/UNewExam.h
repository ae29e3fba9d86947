#pragma once
// TFmNewExam, asked by the result page's new-run button: a new or the current examinee, and the subject
// manager or the current subject. Ok puts the answers into KeepExaminee and ManagerUsed.

#include <QDialog>

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace kavro {

class TFmNewExam : public QDialog {
    Q_OBJECT
public:
    explicit TFmNewExam(QWidget* parent = nullptr);

    QGroupBox* GBox1 = nullptr;
    QRadioButton* RB11 = nullptr;
    QRadioButton* RB12 = nullptr;
    QGroupBox* GBox2 = nullptr;
    QRadioButton* RB21 = nullptr;
    QRadioButton* RB22 = nullptr;
    QPushButton* ButOk = nullptr;
    QPushButton* ButCancel = nullptr;

    /// True only once Ok was pressed.
    bool Accepted() const { return accepted; }

    void ButOkClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();

    bool accepted = false;
};

} // namespace kavro
