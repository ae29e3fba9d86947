#include "passwords/PasswordCheck.h"

#include "passwords/PasswordRegister.h"
#include "texts/Cp1251.h"
#include "texts/FormatNumbers.h"

namespace kavro {

namespace {

QString JournalDirOf(const RunContext& context, const PasswordCheckOptions& options) {
    return options.JournalDir ? options.JournalDir() : context.Settings.JournalDir;
}

// The box for a register that no check can be made against.
std::string UncheckableText(const InterfaceTexts& texts, bool notRegister, const QString& path) {
    return FormatTexts(notRegister ? texts.U_PWLNOTREGISTER : texts.U_PWLBUSY, {ToCp1251(path)});
}

// Registers the examinee: KnownName as he is now registered (a write that failed on a register that was
// read still lets him start), unless another workstation registered the name meanwhile: then the
// register's line for it decides, known or wrong.
PasswordCase Register(const RunContext& context, PasswordAsker& asker, const PasswordCheckOptions& options,
                      TextLines& lines) {
    const Examinee& who = context.Examinee;
    const QDate today = options.Today ? options.Today() : context.Time->Today();
    const QString path = RegisterFilePath(JournalDirOf(context, options));
    const RegisterSave saved =
        SaveRegisterEntry(path, RegisterEntry(who, today), lines, options.Random ? *options.Random : ProgramRandom());
    const ExamSettings& settings = context.Settings;
    if (settings.JournalOnShare && !settings.StayConnected && options.DisconnectShare)
        options.DisconnectShare(FromCp1251(settings.SharePath));
    switch (saved) {
    case RegisterSave::NameTaken:
        return DecidePasswordCase(lines, who.Name, who.Password);
    case RegisterSave::NotOpened:
    case RegisterSave::NotRead:
    case RegisterSave::NotRegister:
        // Held, unreadable or turned foreign since the check: nothing was written, and nobody starts unchecked.
        asker.Tell(NoticeKind::Error, context.Texts.U_ERROR,
                   UncheckableText(context.Texts, saved == RegisterSave::NotRegister, path));
        return PasswordCase::NewName;
    case RegisterSave::Saved:
    case RegisterSave::NotWritten:
        break;
    }
    return PasswordCase::KnownName;
}

} // namespace

PasswordCheckOutcome CheckPassword(const RunContext& context, PasswordAsker& asker,
                                   const PasswordCheckOptions& options) {
    const Examinee& who = context.Examinee;
    const ExamSettings& settings = context.Settings;
    const InterfaceTexts& texts = context.Texts;
    // Stored, such a name or password would shift or split the fields of its line: say so, keep the page.
    if (!FitsRegister(who.Name)) {
        asker.Tell(NoticeKind::Warning, texts.U_WARNING, texts.U_NAMECHARS);
        return {};
    }
    if (!FitsRegister(who.Password)) {
        asker.Tell(NoticeKind::Warning, texts.U_WARNING, texts.U_PASSWCHARS);
        return {false, true};
    }
    TextLines scratch;
    TextLines& lines = options.RegisterLines ? *options.RegisterLines : scratch;
    const QString registerPath = RegisterFilePath(JournalDirOf(context, options));
    const RegisterLoad load = LoadRegister(registerPath, lines);
    if (load != RegisterLoad::Loaded) {
        // Letting the examinee in on a register that was not read would admit any password for any name.
        asker.Tell(NoticeKind::Error, texts.U_ERROR,
                   UncheckableText(texts, load == RegisterLoad::NotRegister, registerPath));
        if (settings.JournalOnShare && options.DisconnectShare)
            options.DisconnectShare(JournalDirOf(context, options));
        return {};
    }

    PasswordCase found = DecidePasswordCase(lines, who.Name, who.Password);
    if (found == PasswordCase::NewName) {
        if (settings.ConfirmPassword) {
            const std::optional<std::string> typed = asker.RetypePassword(texts.U_DLDPASSW, texts.U_DLDPASSWEDIT);
            if (!typed)
                return {};
            if (*typed != who.Password) {
                asker.Tell(NoticeKind::Warning, texts.U_WARNING, texts.U_NOTPASSWORD);
                return {false, true};
            }
        }
        found = Register(context, asker, options, lines);
    } else if (found == PasswordCase::TakenPassword) {
        found = asker.ChooseAnotherPassword(texts.U_WARNING, texts.U_YESPASSW)
                    ? PasswordCase::TakenPassword
                    : Register(context, asker, options, lines);
    }

    PasswordCheckOutcome outcome;
    switch (found) {
    case PasswordCase::KnownName:
        outcome.Accepted = true;
        break;
    case PasswordCase::WrongPassword:
        asker.Tell(NoticeKind::Warning, texts.U_WARNING, texts.U_NOTPASSWORD);
        outcome.ClearPassword = true;
        break;
    case PasswordCase::TakenPassword: // the examinee chose to type another password
    case PasswordCase::NewName:       // left by a register that refused the registration: never guessed
        outcome.ClearPassword = true;
        break;
    }
    if (settings.JournalOnShare && options.DisconnectShare)
        options.DisconnectShare(JournalDirOf(context, options));
    return outcome;
}

} // namespace kavro
