#pragma once
// PasswordDialog, the dialog in which a new examinee types his password a second time, and the asker
// that gives the password check its dialog and message boxes.

#include "passwords/PasswordCheck.h"

#include <QDialog>
#include <QString>
#include <deque>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kavro {

class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit PasswordDialog(QWidget* parent = nullptr);

    QLabel* Prompt = nullptr;
    QLineEdit* Password = nullptr; ///< masked: shows '*' for each character
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;

    /// True only once OkButton was pressed: closing by Escape or the window's button leaves it false.
    bool Confirmed() const { return confirmed; }

    void Reset();
    void OnOk();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool confirmed = false;
};

/// While one exists, every confirmation asked for is recorded (caption and prompt, Windows-1251) and
/// answered from `answers` instead of showing the dialog: a text is typed and confirmed, nullopt
/// cancels. With no answer left the dialog counts as cancelled, so no test can hang on it.
class PasswordDialogSeam {
public:
    PasswordDialogSeam();
    ~PasswordDialogSeam();
    PasswordDialogSeam(const PasswordDialogSeam&) = delete;
    PasswordDialogSeam& operator=(const PasswordDialogSeam&) = delete;

    struct Shown {
        std::string Caption;
        std::string Prompt;
    };
    std::deque<std::optional<std::string>> answers;
    std::vector<Shown> shown;

private:
    PasswordDialogSeam* previous;
};

/// Shows the confirmation dialog with the captions of `texts`: the typed password (Windows-1251) when
/// confirmed with OK, nullopt when it was cancelled.
std::optional<std::string> AskPasswordConfirmation(const InterfaceTexts& texts, QWidget* parent);

/// CheckPassword for context.Examinee, asking through the confirmation dialog and the message boxes.
PasswordCheckOutcome RunPasswordCheck(const RunContext& context, QWidget* parent,
                                      const PasswordCheckOptions& options = {});

} // namespace kavro
