#pragma once
// How the program's arguments name the exam and the two switches.

#include <QString>
#include <QStringList>

namespace kavro {

struct StartArguments {
    enum class SourceKind {
        Path,           ///< `Path` names the exam (or a subject-manager file)
        SearchOrDialog, ///< no argument: first *.fqm of the current directory, else the open dialog
        None            ///< several arguments naming no exam: end without a message
    };
    SourceKind Source = SourceKind::SearchOrDialog;
    QString Path;
    bool NoJournals = false;    ///< "/d"
    bool EraseAfterUse = false; ///< "/e"
};

/// Interprets the arguments (without the program name). One argument is the path, taken whole;
/// several are joined with blanks and the path cut after the first ".fkv", else ".ukv", else ".fqm"
/// (searched without regard to case); the switches count in the text after the path (case-sensitive).
StartArguments ParseStartArguments(const QStringList& arguments);

/// The subject-manager test: the extension is exactly ".fqm" (".FQM" is an exam path).
bool IsManagerPath(const QString& path);

/// The first "*.fqm" file of `directory` in the order the file system lists it, or empty.
QString FirstManagerFile(const QString& directory);

/// The exam path to open: `path` when it exists, else its bare file name when that exists in the
/// current directory; empty when neither does.
QString ResolveExamPath(const QString& path);

} // namespace kavro
