#pragma once
// TPasswordDlg, the dialog in which a new examinee types his password a second time, and the window
// side of the password check: the four cases of the register with their dialog and message boxes.

#include "exam/ExamServices.h"
#include "files/TextLines.h"
#include "util/Random.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kavro {

class TPasswordDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPasswordDlg(QWidget* parent = nullptr);

    QLabel* Prompt = nullptr;      ///< Label1
    QLineEdit* Password = nullptr; ///< masked: shows '*' for each character
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    /// True only once OKBtn was pressed: closing by Escape or the window's button leaves it false.
    bool Confirmed() const { return confirmed; }

    void FormCreate();
    void OKBtnClick();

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

/// What the check needs besides the run; every member has a working default.
struct PasswordCheckOptions {
    /// The caller's in-memory register; a scratch one is used when null.
    TextLines* RegisterLines = nullptr;
    /// The journal directory, resolved at each use; settings.JournalDir when empty.
    std::function<QString()> JournalDir;
    /// The date stored with a new entry; the system date when empty.
    std::function<QDate()> Today;
    /// Cancels a share connection with force; shares are left alone when empty.
    std::function<void(const QString&)> DisconnectShare;
    kavro::Random* Random = nullptr;
};

/// The check of the registration page for context.examinee: loads the register, decides the case and
/// shows the dialog and boxes it calls for; a new examinee who is accepted is added to the register.
PasswordCheckOutcome RunPasswordCheck(const RunContext& context, QWidget* parent,
                                      const PasswordCheckOptions& options = {});

} // namespace kavro
