#pragma once
// The password register: the file kavro.pwl in the journal directory, shared by every workstation that
// writes journals there. It holds one scrambled text (register key, no plain marker) of CR LF lines
// "name@password@group@dd/mm/yy" in the order they were added. Passwords sit in clear inside the
// scrambled text: other workstations and tools read that layout, so it is kept as it is; the file is
// only as secret as the directory that holds it. While it is rewritten, kavro.pwl.new beside it holds the
// next content whole (with its size and checksum), so a writer that dies mid-rewrite leaves a register
// that the next reader reads, and the next writer finishes, as the new one.

#include "exam/ExamServices.h"
#include "files/TextLines.h"
#include "util/Random.h"

#include <QDate>
#include <QString>
#include <string>
#include <string_view>

namespace kavro {

/// The register file's name in the journal directory.
inline constexpr const char* RegisterFileName = "kavro.pwl";

/// The register file in `journalDir`.
QString RegisterFilePath(const QString& journalDir);

/// The four outcomes of checking an examinee against the register.
enum class PasswordCase {
    KnownName,     ///< the name is registered with this password
    WrongPassword, ///< the name is registered with another password
    NewName,       ///< the name is not registered and the password is free
    TakenPassword, ///< the name is not registered but another name has this password
};

/// False for a name or password that a register line cannot hold ("@", CR, LF or NUL in it).
bool FitsRegister(std::string_view field);

/// Decides the case: the first line whose name equals `name` (any letter case) decides by its password
/// (exact); without one, a line holding `password` makes it a taken password. A name or password that
/// does not fit the register is a wrong password.
PasswordCase DecidePasswordCase(const TextLines& registerLines, std::string_view name, std::string_view password);

/// The register line of an examinee registered on `today` ("@" and line breaks in the group, which is
/// information only, become blanks).
std::string RegisterEntry(const Examinee& examinee, const QDate& today);

/// True when `text` can be a register: every non-empty line holds exactly four "@" fields, the last a
/// valid dd/mm/yy date. A register scrambled with another key, or damaged, fails this and is never
/// written over.
bool LooksLikeRegister(std::string_view text);

enum class RegisterLoad {
    Loaded,      ///< `registerLines` holds the register (empty for a new file)
    NotOpened,   ///< another workstation held the file through every retry, or it cannot be opened or created
    NotRead,     ///< the file was opened but reading it failed
    NotRegister, ///< the file does not unscramble into register lines: no check can be made against it
};

/// Empties `registerLines` and reads the register file into it (the content a dead writer left whole
/// beside it, when there is one), creating the file empty when it is missing. A file of fewer than 2
/// bytes is an empty register; only Loaded lets a check be made.
RegisterLoad LoadRegister(const QString& path, TextLines& registerLines);

/// How SaveRegisterEntry ended. Only Saved changed the file.
enum class RegisterSave {
    Saved,       ///< the entry is the last line of the file
    NotOpened,   ///< another workstation held the file through every retry, or it cannot be opened
    NotRead,     ///< the file could not be read, so writing would lose what it holds
    NotRegister, ///< the file does not unscramble into register lines (another key, damage)
    NameTaken,   ///< another workstation registered the entry's name since the check; nothing written
    NotWritten,  ///< writing failed; the file may be damaged only if the system failed mid-write
};

/// Adds `entry` to the register file. The file is held exclusively while it is read again (keeping
/// what other workstations added since the check; a rewrite a dead writer left is finished first), the
/// entry appended and the whole text written back, a crash at any point leaving the old or the new.
/// `registerLines` then holds the file's lines; a file of fewer than 2 bytes keeps those it had. An entry
/// whose name the file already holds is not added: the first line of a name decides, so a second one
/// would only be dead weight, and the caller must decide again.
RegisterSave SaveRegisterEntry(const QString& path, const std::string& entry, TextLines& registerLines,
                               Random& random = ProgramRandom());

} // namespace kavro
