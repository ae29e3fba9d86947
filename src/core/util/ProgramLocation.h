#pragma once
// Where the program directory is. A program run from its build folder (Language.fll beside the
// executable) keeps using that folder; an installed one (the executable in PREFIX/bin, the shipped
// files in PREFIX/share/kavro) uses a directory a lab can write and share, /var/lib/kavro by default,
// since PREFIX/bin is neither writable nor meant for data.

#include <QString>
#include <QStringList>

namespace kavro {

struct ProgramLocation {
    QString Dir;        ///< the program directory, with a trailing separator
    QString ShippedDir; ///< where the shipped language file and rules are, with a trailing separator
    bool Installed = false;
};

/// The program directory. `optionDir` (--program-dir) wins over `environmentDir` (KAVRO_PROGRAM_DIR),
/// which wins over the layout: the executable's folder when it holds Language.fll, else `labDir` when
/// ../share/kavro beside it holds the shipped files, else the executable's folder.
ProgramLocation LocateProgramDir(const QString& executableDir, const QString& optionDir, const QString& environmentDir,
                                 const QString& labDir);

/// The shipped files, relative to the program directory.
QStringList ShippedProgramFiles();

/// Copies every shipped file that the program directory lacks from ShippedDir (creating the directory
/// when needed); returns the names it could not put there. Existing files, a lab's edits, stay.
QStringList SeedProgramDir(const ProgramLocation& location);

} // namespace kavro
