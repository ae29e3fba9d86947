#include "util/CommandLine.h"

#include "util/FileBackends.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace kavro {

StartArguments ParseStartArguments(const QStringList& arguments) {
    StartArguments result;
    if (arguments.isEmpty())
        return result;
    result.Source = StartArguments::SourceKind::Path;
    if (arguments.size() == 1) {
        result.Path = arguments.front();
        return result;
    }
    // The shell split an unquoted path with blanks; joining restores it.
    const QString joined = arguments.join(QLatin1Char(' '));
    // Switches are looked for after the exam path only: a POSIX path such as /home/ann/exams/a.ukv holds
    // "/e" and "/d" of its own, and taking them for switches would delete the exam after use.
    const auto takeSwitches = [&result](QStringView text) {
        result.NoJournals = text.contains(QLatin1String("/d"));
        result.EraseAfterUse = text.contains(QLatin1String("/e"));
    };
    for (const char* extension : {".fkv", ".ukv", ".fqm"}) {
        const qsizetype at = joined.indexOf(QLatin1String(extension), 0, Qt::CaseInsensitive);
        if (at >= 0) {
            result.Path = joined.left(at + 4);
            takeSwitches(QStringView(joined).mid(at + 4));
            return result;
        }
    }
    takeSwitches(joined);
    result.Source = StartArguments::SourceKind::None;
    return result;
}

bool IsManagerPath(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && name.mid(dot) == QLatin1String(".fqm");
}

QString FirstManagerFile(const QString& directory) {
    QDirIterator files(directory, {QStringLiteral("*.fqm")}, QDir::Files | QDir::Hidden | QDir::System);
    return files.hasNext() ? QFileInfo(files.next()).fileName() : QString();
}

QString ResolveExamPath(const QString& path) {
    if (IsUncPath(path) ? FileExists(path) : QFileInfo(path).isFile())
        return path;
    const QString bare = QFileInfo(path).fileName();
    return !bare.isEmpty() && QFileInfo(bare).isFile() ? bare : QString();
}

} // namespace kavro
