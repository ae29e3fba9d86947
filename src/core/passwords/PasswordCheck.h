#pragma once
// The password check of the registration page: loads the register, decides the examinee's case, asks
// him what that case needs, registers a new name and releases the share. It talks to the person only
// through a PasswordAsker, so the window gives the dialog and boxes and tests give a script.

#include "exam/ExamServices.h"
#include "files/TextLines.h"
#include "util/Random.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <string>

namespace kavro {

enum class NoticeKind { Warning, Error };

/// What the check asks of the person at the workstation; texts are Windows-1251.
class PasswordAsker {
public:
    virtual ~PasswordAsker() = default;
    /// A new name: the examinee types his password again. The text typed, or nullopt when he cancelled.
    virtual std::optional<std::string> RetypePassword(const std::string& caption, const std::string& prompt) = 0;
    /// The password is registered for another name: true when he chooses to type another one.
    virtual bool ChooseAnotherPassword(const std::string& caption, const std::string& text) = 0;
    /// Says why he cannot start yet.
    virtual void Tell(NoticeKind kind, const std::string& caption, const std::string& text) = 0;
};

/// What the check needs besides the run; every member has a working default.
struct PasswordCheckOptions {
    /// The caller's in-memory register; a scratch one is used when null.
    TextLines* RegisterLines = nullptr;
    /// The journal directory, resolved at each use; settings.JournalDir when empty.
    std::function<QString()> JournalDir;
    /// The date stored with a new entry; the run's clock when empty.
    std::function<QDate()> Today;
    /// Cancels a share connection with force; shares are left alone when empty.
    std::function<void(const QString&)> DisconnectShare;
    kavro::Random* Random = nullptr;
};

/// Checks context.Examinee against the register. Accepted only on a register that was read: a register
/// held past the retries, unreadable or foreign refuses the start with a box, and so does a new name
/// whose registration found the register so. A name that another workstation registered between the
/// decision and the registration is decided again by that workstation's line.
PasswordCheckOutcome CheckPassword(const RunContext& context, PasswordAsker& asker,
                                   const PasswordCheckOptions& options = {});

} // namespace kavro
