/*
 * Has the examinee type the password again and connects the password check to its dialogs.
 * RunPasswordCheck hands CheckPassword a DialogAsker, which passes retype requests to
 * AskPasswordConfirmation and the rest to the message boxes. AskPasswordConfirmation runs a new
 * PasswordDialog, unless a PasswordDialogSeam is active and answers in its place.
 */
#include "gui/dialogs/PasswordDialog.h"

#include "gui/dialogs/DialogFocus.h"
#include "gui/dialogs/GeneralError.h"
#include "gui/dialogs/MessageBoxes.h"
#include "texts/Cp1251.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kavro {

namespace {

// The newest living seam, not owned; null means the real dialog is shown.
PasswordDialogSeam* activeSeam = nullptr;

} // namespace

PasswordDialog::PasswordDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("passwordDialog"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    Prompt = new QLabel(this);
    Prompt->setObjectName(QStringLiteral("prompt"));
    Password = new QLineEdit(this);
    Password->setObjectName(QStringLiteral("passwordField"));
    Password->setEchoMode(QLineEdit::Password);
    Prompt->setBuddy(Password);
    auto* buttons = new QDialogButtonBox(this);
    OkButton = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    OkButton->setObjectName(QStringLiteral("okButton"));
    OkButton->setDefault(true);
    CancelButton = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    CancelButton->setObjectName(QStringLiteral("cancelButton"));
    layout->addWidget(Prompt);
    layout->addWidget(Password);
    layout->addWidget(buttons);
    // Escape and the window's close button reject through QDialog; only OkButton confirms.
    ConnectGuarded(OkButton, &QPushButton::clicked, this, &PasswordDialog::OnOk);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    Reset();
}

// Puts back the fixed caption and prompt, so a caller's own texts must be set after this, as
// AskPasswordConfirmation does.
void PasswordDialog::Reset() {
    confirmed = false;
    setWindowTitle(QStringLiteral("Password Dialog"));
    Prompt->setText(QStringLiteral("Enter password:"));
}

// The flag is set before accept() ends exec(), because AskPasswordConfirmation looks at it and not
// at exec()'s result.
void PasswordDialog::OnOk() {
    confirmed = true;
    Password->setFocus();
    accept();
}

void PasswordDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    ShowFocusFromTheStart(this);
    // Comes last so that typing goes straight into the field each time the dialog is shown.
    Password->setFocus();
}

// Seams nest: each remembers the one it replaces and the destructor brings that one back, so they
// must end in reverse order of creation.
PasswordDialogSeam::PasswordDialogSeam() : previous(activeSeam) {
    activeSeam = this;
}

PasswordDialogSeam::~PasswordDialogSeam() {
    activeSeam = previous;
}

std::optional<std::string> AskPasswordConfirmation(const InterfaceTexts& texts, QWidget* parent) {
    if (activeSeam) {
        activeSeam->shown.push_back({texts.U_DLDPASSW, texts.U_DLDPASSWEDIT});
        // The request is recorded even when no answer is left. With "abc" and nullopt queued, the
        // first call returns "abc", the second is cancelled by the nullopt, and a third is
        // cancelled because the queue is empty.
        if (activeSeam->answers.empty())
            return std::nullopt;
        std::optional<std::string> answer = std::move(activeSeam->answers.front());
        activeSeam->answers.pop_front();
        return answer;
    }
    PasswordDialog dialog(parent);
    dialog.setWindowTitle(FromCp1251(texts.U_DLDPASSW));
    dialog.Prompt->setText(FromCp1251(texts.U_DLDPASSWEDIT));
    dialog.exec();
    if (!dialog.Confirmed())
        return std::nullopt;
    // The closed dialog still exists here, so its field can be read. OK on an empty field gives an
    // empty string, which differs from the nullopt of a cancelled dialog.
    std::string typed = ToCp1251(dialog.Password->text());
    dialog.Password->clear();
    return typed;
}

namespace {

// The dialog and the message boxes of the window.
class DialogAsker : public PasswordAsker {
public:
    DialogAsker(const InterfaceTexts& texts, QWidget* parent) : texts(texts), parent(parent) {}
    // Both arguments are ignored: the dialog takes its caption and prompt from the interface
    // texts.
    std::optional<std::string> RetypePassword(const std::string&, const std::string&) override {
        return AskPasswordConfirmation(texts, parent);
    }
    bool ChooseAnotherPassword(const std::string& caption, const std::string& text) override {
        return ConfirmInformationBox(caption, text);
    }
    // Every kind other than Error becomes a warning box, whose answer is dropped.
    void Tell(NoticeKind kind, const std::string& caption, const std::string& text) override {
        if (kind == NoticeKind::Error)
            ShowErrorBox(caption, text);
        else
            ShowWarningBox(caption, text);
    }

private:
    // Held by reference, so the texts must outlive the asker.
    const InterfaceTexts& texts;
    QWidget* parent;
};

} // namespace

// The asker lives only for this call and refers to context.Texts.
PasswordCheckOutcome RunPasswordCheck(const RunContext& context, QWidget* parent, const PasswordCheckOptions& options) {
    DialogAsker asker(context.Texts, parent);
    return CheckPassword(context, asker, options);
}

} // namespace kavro
