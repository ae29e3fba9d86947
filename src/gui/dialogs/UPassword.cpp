/*
 * Checks an examinee's name and password against the register file and answers whether he may
 * start and whether the password field is to be cleared. RunPasswordCheck loads the register, lets
 * DecidePasswordCase sort the pair into a case, and calls Register for a new name or for a
 * password that is kept although taken. A new name may first need its password typed again, which
 * AskPasswordConfirmation does through TPasswordDlg. While a PasswordDialogSeam is active, that
 * function answers from the seam's queue and opens no window.
 */
#include "gui/dialogs/UPassword.h"

#include "gui/dialogs/GeneralError.h"
#include "gui/dialogs/UError.h"
#include "passwords/PasswordRegister.h"
#include "texts/Cp1251.h"
#include "texts/FormatNumbers.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kavro {

namespace {

// The innermost living seam, or null when the real dialog is to be shown; outer seams are reached
// through `previous`.
PasswordDialogSeam* activeSeam = nullptr;

} // namespace

TPasswordDlg::TPasswordDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PasswordDlg"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    Prompt = new QLabel(this);
    Prompt->setObjectName(QStringLiteral("Label1"));
    Password = new QLineEdit(this);
    Password->setObjectName(QStringLiteral("Password"));
    Password->setEchoMode(QLineEdit::Password);
    Prompt->setBuddy(Password);
    auto* buttons = new QDialogButtonBox(this);
    OKBtn = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    layout->addWidget(Prompt);
    layout->addWidget(Password);
    layout->addWidget(buttons);
    // Escape and the window's close button reject through QDialog; only OKBtn confirms.
    ConnectGuarded(OKBtn, &QPushButton::clicked, this, &TPasswordDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

// These texts are only defaults: AskPasswordConfirmation replaces both before the dialog is shown.
void TPasswordDlg::FormCreate() {
    confirmed = false;
    setWindowTitle(QStringLiteral("Password Dialog"));
    Prompt->setText(QStringLiteral("Enter password:"));
}

// Confirms whatever was typed, even nothing; comparing it with the password is left to
// RunPasswordCheck.
void TPasswordDlg::OKBtnClick() {
    confirmed = true;
    Password->setFocus();
    accept();
}

void TPasswordDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    Password->setFocus();
}

// Seams can be nested: each remembers the one it displaces and restores it at its end. They must
// therefore end in the reverse order of their creation, as scoped objects do.
PasswordDialogSeam::PasswordDialogSeam() : previous(activeSeam) {
    activeSeam = this;
}

PasswordDialogSeam::~PasswordDialogSeam() {
    activeSeam = previous;
}

// Returns the typed text, which may be empty, or nullopt when the question was not confirmed;
// callers must tell the two apart.
std::optional<std::string> AskPasswordConfirmation(const InterfaceTexts& texts, QWidget* parent) {
    if (activeSeam) {
        // Recorded before the queue is looked at, so a question without a prepared answer is
        // listed too. An empty queue then counts as Cancel.
        activeSeam->shown.push_back({texts.U_DLDPASSW, texts.U_DLDPASSWEDIT});
        if (activeSeam->answers.empty())
            return std::nullopt;
        // Moved out first, because pop_front() destroys the element.
        std::optional<std::string> answer = std::move(activeSeam->answers.front());
        activeSeam->answers.pop_front();
        return answer;
    }
    TPasswordDlg dialog(parent);
    dialog.setWindowTitle(FromCp1251(texts.U_DLDPASSW));
    dialog.Prompt->setText(FromCp1251(texts.U_DLDPASSWEDIT));
    dialog.exec();
    if (!dialog.Confirmed())
        return std::nullopt;
    // Converted to Cp1251 so that the caller can compare it with the examinee's password as plain
    // bytes; the field is cleared once the copy is made.
    std::string typed = ToCp1251(dialog.Password->text());
    dialog.Password->clear();
    return typed;
}

namespace {

QString JournalDirOf(const RunContext& context, const PasswordCheckOptions& options) {
    return options.JournalDir ? options.JournalDir() : context.Settings.JournalDir;
}

// Registers the examinee and answers the case to act on: KnownName, as he is now registered (a save that
// failed still lets him start), unless another workstation registered the name meanwhile: then the
// register's line for it decides, known or wrong.
PasswordCase Register(const RunContext& context, const PasswordCheckOptions& options, TextLines& lines) {
    const Examinee& who = context.Examinee;
    const QDate today = options.Today ? options.Today() : QDate::currentDate();
    const QString path = RegisterFilePath(JournalDirOf(context, options));
    const RegisterSave saved =
        SaveRegisterEntry(path, RegisterEntry(who, today), lines, options.Random ? *options.Random : ProgramRandom());
    const ExamSettings& settings = context.Settings;
    if (settings.JournalOnShare && !settings.StayConnected && options.DisconnectShare)
        options.DisconnectShare(FromCp1251(settings.SharePath));
    if (saved == RegisterSave::NameTaken)
        return DecidePasswordCase(lines, who.Name, who.Password);
    if (saved == RegisterSave::NotRegister) {
        // The file turned foreign since the check: nothing was written, and nobody starts unchecked.
        ShowErrorBox(context.Texts.U_ERROR, FormatTexts(context.Texts.U_PWLNOTREGISTER, {ToCp1251(path)}));
        // The refusing answer: RunPasswordCheck does not accept NewName after registering and has
        // the password cleared.
        return PasswordCase::NewName;
    }
    return PasswordCase::KnownName;
}

} // namespace

// An empty outcome refuses but leaves the password as typed, while {false, true} also has it
// cleared. Name and password are tested for form first, so an unfit pair returns before the
// register is read.
PasswordCheckOutcome RunPasswordCheck(const RunContext& context, QWidget* parent, const PasswordCheckOptions& options) {
    const Examinee& who = context.Examinee;
    const ExamSettings& settings = context.Settings;
    const InterfaceTexts& texts = context.Texts;
    // Stored, such a name or password would shift or split the fields of its line: say so, keep the page.
    if (!FitsRegister(who.Name)) {
        ShowWarningBox(texts.U_WARNING, texts.U_NAMECHARS);
        return {};
    }
    if (!FitsRegister(who.Password)) {
        ShowWarningBox(texts.U_WARNING, texts.U_PASSWCHARS);
        return {false, true};
    }
    // Used when the caller passes no lines of his own; either way the loaded lines are the ones
    // Register later works on.
    TextLines scratch;
    TextLines& lines = options.RegisterLines ? *options.RegisterLines : scratch;
    const QString registerPath = RegisterFilePath(JournalDirOf(context, options));
    if (LoadRegister(registerPath, lines) == RegisterLoad::NotRegister) {
        // Letting the examinee in unchecked would turn passwords off for everyone without a word.
        ShowErrorBox(texts.U_ERROR, FormatTexts(texts.U_PWLNOTREGISTER, {ToCp1251(registerPath)}));
        if (settings.JournalOnShare && options.DisconnectShare)
            options.DisconnectShare(JournalDirOf(context, options));
        return {};
    }

    PasswordCase found = DecidePasswordCase(lines, who.Name, who.Password);
    if (found == PasswordCase::NewName) {
        // Asked before anything is saved, so a mistyped password never gets into the register.
        // Cancelling leaves the page as it was; a different text clears the password.
        if (settings.ConfirmPassword) {
            const std::optional<std::string> typed = AskPasswordConfirmation(texts, parent);
            if (!typed)
                return {};
            if (*typed != who.Password) {
                ShowWarningBox(texts.U_WARNING, texts.U_NOTPASSWORD);
                return {false, true};
            }
        }
        // The answer replaces the case: if another workstation took the name meanwhile with a
        // different password, `found` can become WrongPassword and the warning below is shown.
        found = Register(context, options, lines);
    } else if (found == PasswordCase::TakenPassword) {
        // A true answer keeps TakenPassword and leads to the refusal below. Otherwise the pair is
        // registered as it is, without the second typing a new name may need.
        found = ConfirmInformationBox(texts.U_WARNING, texts.U_YESPASSW) ? PasswordCase::TakenPassword
                                                                         : Register(context, options, lines);
    }

    PasswordCheckOutcome outcome;
    // Only KnownName accepts. A name just registered arrives here as KnownName too, so it needs no
    // branch of its own.
    switch (found) {
    case PasswordCase::KnownName:
        outcome.Accepted = true;
        break;
    case PasswordCase::WrongPassword:
        ShowWarningBox(texts.U_WARNING, texts.U_NOTPASSWORD);
        outcome.ClearPassword = true;
        break;
    case PasswordCase::TakenPassword: // the examinee chose to type another password
    case PasswordCase::NewName:       // never left after registering; refused rather than guessed
        outcome.ClearPassword = true;
        break;
    }
    if (settings.JournalOnShare && options.DisconnectShare)
        options.DisconnectShare(JournalDirOf(context, options));
    return outcome;
}

} // namespace kavro
