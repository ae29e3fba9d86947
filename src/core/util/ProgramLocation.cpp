/*
 * Chooses the directory the program works in and fills it with the files it ships with.
 * LocateProgramDir only looks at the file system and returns a ProgramLocation, which
 * SeedProgramDir then takes to copy what is missing. File names are appended to the directories
 * directly, so both must end in a slash.
 */
#include "util/ProgramLocation.h"

#include "util/FileBackends.h"
#include "util/WholeFileWrites.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace kavro {

namespace {

QString WithSeparator(const QString& dir) {
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

} // namespace

QStringList ShippedProgramFiles() {
    return {QStringLiteral("Language.fll"), QStringLiteral("SetDefault/Rules.txt")};
}

ProgramLocation LocateProgramDir(const QString& executableDir, const QString& optionDir, const QString& environmentDir,
                                 const QString& labDir) {
    ProgramLocation location;
    const QString own = WithSeparator(QDir::cleanPath(executableDir));
    const QString shared = WithSeparator(QDir::cleanPath(executableDir + QStringLiteral("/../share/kavro")));
    // When neither folder holds Language.fll, Installed stays false and the executable's folder is
    // used.
    location.Installed = !QFileInfo::exists(own + QStringLiteral("Language.fll")) &&
                         QFileInfo::exists(shared + QStringLiteral("Language.fll"));
    location.ShippedDir = location.Installed ? shared : own;
    QString chosen = location.Installed ? labDir : own;
    // The later assignment wins. An override moves only Dir; ShippedDir still follows the layout,
    // so the chosen directory can be seeded from it.
    if (!environmentDir.isEmpty())
        chosen = environmentDir;
    if (!optionDir.isEmpty())
        chosen = optionDir;
    location.Dir = WithSeparator(QDir::cleanPath(QDir(chosen).absolutePath()));
    return location;
}

QStringList SeedProgramDir(const ProgramLocation& location) {
    QStringList missed;
    // canonicalPath resolves symbolic links, so two spellings of one folder match and nothing is
    // copied onto itself.
    if (QDir(location.Dir).canonicalPath() == QDir(location.ShippedDir).canonicalPath())
        return missed;
    for (const QString& name : ShippedProgramFiles()) {
        const QString target = location.Dir + name;
        if (QFileInfo::exists(target))
            continue;
        try {
            // The parent is made per file because a name may carry a subfolder, as
            // SetDefault/Rules.txt does. A failure is caught per file, so the remaining ones are
            // still tried.
            if (!MakeDirectories(QFileInfo(target).absolutePath()))
                throw std::runtime_error("no directory");
            WriteWholeFile(target, ReadWholeFile(location.ShippedDir + name));
        } catch (const std::exception&) {
            missed << name;
        }
    }
    return missed;
}

} // namespace kavro
