#pragma once
// How the program's arguments name the exam and the two switches.

#include <QCommandLineOption>
#include <QList>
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

/// The exam path to open: `path` when it names a file (backslashes read as separators, `.` and `..`
/// folded, relative to the current directory), else its bare file name when that exists in the current
/// directory; empty when neither does. A local path comes back with slashes; a UNC path as given.
QString ResolveExamPath(const QString& path);

/// The options the program takes in front of the exam path, declared once: --help, the parser and the
/// manual page all read these.
struct ProgramOptionSet {
    QCommandLineOption Help;
    QCommandLineOption Version;
    QCommandLineOption Check;
    QCommandLineOption ProgramDir;
    QCommandLineOption Manual; ///< hidden: the build writes the manual page with it
    ProgramOptionSet();
    QList<QCommandLineOption> All() const;
};

/// Environment setting naming the program directory (the option --program-dir wins over it).
inline constexpr char ProgramDirVariable[] = "KAVRO_PROGRAM_DIR";

struct ProgramOptions {
    enum class Action { Run, Help, Version, Manual, Check, Error };
    Action Chosen = Action::Run;
    QString ProgramDir;   ///< --program-dir, empty when not given
    StartArguments Start; ///< the arguments after the options, read as they always were
    QString Message;      ///< for Action::Error
};

/// Reads the options at the front of `arguments` (without the program name); only the ones declared
/// count, so any other argument (an exam called "-a.fkv" included) keeps the meaning it always had.
ProgramOptions ParseProgramOptions(const QStringList& arguments);

/// What --help prints.
QString ProgramHelpText();

/// The manual page kavro(1) in roff, from the same declarations.
QString ProgramManualPage(const QString& version);

} // namespace kavro
