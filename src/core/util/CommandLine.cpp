/*
 * Turns the program's arguments into a start request, and resolves the exam path that request
 * names. ParseProgramOptions takes the declared options off the front and leaves the rest to
 * ParseStartArguments, which finds the path and its switches by text search. ProgramOptionSet is
 * the shared source of the options: the front scan, the Qt parser, the help text and the manual
 * page all read it, so a new option has to appear in its All(). The path functions look at the
 * disk, while the parsing works on the strings alone.
 */
#include "util/CommandLine.h"

#include "util/FileBackends.h"
#include "util/ManualPages.h"

#include <QCommandLineParser>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace kavro {

StartArguments ParseStartArguments(const QStringList& arguments) {
    StartArguments result;
    // With no arguments the default source stays: SearchOrDialog.
    if (arguments.isEmpty())
        return result;
    result.Source = StartArguments::SourceKind::Path;
    // A single argument is not searched for switches, so a path that contains "/d" or "/e" stays
    // whole.
    if (arguments.size() == 1) {
        result.Path = arguments.front();
        return result;
    }
    // The shell split an unquoted path with blanks; joining restores it.
    const QString joined = arguments.join(QLatin1Char(' '));
    // Switches are looked for after the exam path only: a POSIX path such as /home/ann/exams/a.ukv holds
    // "/e" and "/d" of its own, and taking them for switches would delete the exam after use.
    const auto takeSwitches = [&result](QStringView text) {
        // A plain text search: the order of the switches and the blanks between them do not
        // matter, so " /e /d" and "/e/d" both set the two flags.
        result.NoJournals = text.contains(QLatin1String("/d"));
        result.EraseAfterUse = text.contains(QLatin1String("/e"));
    };
    // The order of this list decides, not the position in the text: ".fkv" anywhere wins over an
    // earlier ".ukv". The arguments "my", "exam.ukv" and "/e" join to "my exam.ukv /e"; the path
    // becomes "my exam.ukv" and " /e" is left for the switches. The 4 below is the length of each
    // extension, dot included, so one of another length needs more than an entry here.
    for (const char* extension : {".fkv", ".ukv", ".fqm"}) {
        const qsizetype at = joined.indexOf(QLatin1String(extension), 0, Qt::CaseInsensitive);
        if (at >= 0) {
            result.Path = joined.left(at + 4);
            takeSwitches(QStringView(joined).mid(at + 4));
            return result;
        }
    }
    // No exam is named, so there is no path to skip and the whole text is read for switches.
    takeSwitches(joined);
    result.Source = StartArguments::SourceKind::None;
    return result;
}

bool IsManagerPath(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    // The last dot of the file name counts: "a.fqm.ukv" is no manager file, and a dot in a
    // directory name plays no part.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && name.mid(dot) == QLatin1String(".fqm");
}

QString FirstManagerFile(const QString& directory) {
    // Without the Subdirectories flag the search stays in this one folder. The result is a name
    // without its directory, so the caller has to know which folder it belongs to.
    QDirIterator files(directory, {QStringLiteral("*.fqm")}, QDir::Files | QDir::Hidden | QDir::System);
    return files.hasNext() ? QFileInfo(files.next()).fileName() : QString();
}

QString ResolveExamPath(const QString& path) {
    // UNC paths leave here, before cleanPath, which would fold the separators of a path that must
    // come back as given.
    if (IsUncPath(path))
        return FileExists(path) ? path : QString();
    // Names from manager files are written the Windows way: every route reads them the same.
    const QString local = ToLocalPath(path);
    if (local.isEmpty())
        return {};
    const QString cleaned = QDir::cleanPath(local);
    // isFile refuses directories, so a folder whose name looks like an exam is not returned.
    if (QFileInfo(cleaned).isFile())
        return cleaned;
    // Fallback for a file that moved: when "old/math.ukv" is missing, "math.ukv" is tried in the
    // current directory. The name is empty for a path such as "/", hence the check.
    const QString bare = QFileInfo(cleaned).fileName();
    return !bare.isEmpty() && QFileInfo(bare).isFile() ? bare : QString();
}

// ProgramDir is the one option here with a value name. ParseProgramOptions relies on that to tell
// whether the next argument belongs to the option, so an option that takes a value must declare
// its name.
ProgramOptionSet::ProgramOptionSet()
    : Help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Print how to start the program, and end.")),
      Version({QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Print the version, and end.")),
      Check(QStringLiteral("check"),
            QStringLiteral("Check this workstation for EXAM (an exam or subject-manager file; the demo exam when "
                           "none is given): the program directory, the language file and rules, the journal "
                           "directory, shares, result servers, the clock, the screen and fonts. Prints a table "
                           "and ends with status 1 when anything would fail an examination. Changes nothing it "
                           "does not put back.")),
      ProgramDir(QStringLiteral("program-dir"),
                 QStringLiteral("The program directory (language file, rules, examinee list, journals): "
                                "overrides the environment setting KAVRO_PROGRAM_DIR."),
                 QStringLiteral("DIR")),
      Manual(QStringLiteral("man"), QStringLiteral("Print the manual page (roff), and end.")) {
    // Hidden from the help text only: All() still returns it, so the parser accepts it.
    Manual.setFlags(QCommandLineOption::HiddenFromHelp);
}

// An option left out of this list is not recognised at the front of the arguments and would be
// read as the start of the exam path.
QList<QCommandLineOption> ProgramOptionSet::All() const {
    return {Help, Version, Check, ProgramDir, Manual};
}

namespace {

// The option an argument names ("--program-dir=DIR" included), or nullptr.
const QCommandLineOption* DeclaredOption(const QList<QCommandLineOption>& all, const QString& argument) {
    // The result points into `all`, so the list must outlive it; the caller keeps its own copy for
    // that reason.
    if (!argument.startsWith(QLatin1Char('-')))
        return nullptr;
    const bool longForm = argument.startsWith(QLatin1String("--"));
    QString name = argument.mid(longForm ? 2 : 1);
    // Cuts off an attached value: "--program-dir=/srv/k" is looked up as "program-dir".
    if (longForm)
        name = name.section(QLatin1Char('='), 0, 0);
    // One-letter names need one dash and longer names two: "-h" and "--help" match, "-help" and
    // "--h" do not and are left to the exam path.
    for (const QCommandLineOption& option : all)
        for (const QString& declared : option.names())
            if (declared == name && (declared.size() == 1) != longForm)
                return &option;
    return nullptr;
}

// Shared by parsing and help, so that the options accepted and the options printed stay the same.
void DeclareOn(QCommandLineParser& parser, const ProgramOptionSet& set) {
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Kavro, the examination client: runs the exam, or shows the subject manager of a .fqm file."));
    parser.addOptions(set.All());
    parser.addPositionalArgument(QStringLiteral("EXAM"),
                                 QStringLiteral("An exam (.ukv, .fkv) or subject-manager file (.fqm), local or "
                                                "\\\\server\\share\\...; without it the first *.fqm of "
                                                "the current directory, else an open dialog."),
                                 QStringLiteral("[EXAM [/d] [/e]]"));
}

} // namespace

ProgramOptions ParseProgramOptions(const QStringList& arguments) {
    ProgramOptions result;
    const ProgramOptionSet set;
    const QList<QCommandLineOption> all = set.All();
    qsizetype taken = 0;
    // Stops at the first argument that is no declared option; everything from there on belongs to
    // the exam, even if a later argument looks like an option.
    while (taken < arguments.size()) {
        const QCommandLineOption* option = DeclaredOption(all, arguments[taken]);
        if (!option)
            break;
        // "--program-dir DIR" takes two arguments, "--program-dir=DIR" one.
        const bool separateValue = !option->valueName().isEmpty() && !arguments[taken].contains(QLatin1Char('='));
        taken += separateValue ? 2 : 1;
    }
    // The count can pass the end: "--program-dir" as the last argument gives taken = 2 of 1. The
    // limit keeps the slice in range, and the parser below then reports the missing value.
    result.Start = ParseStartArguments(arguments.mid(std::min(taken, arguments.size())));
    if (taken == 0)
        return result;

    QCommandLineParser parser;
    DeclareOn(parser, set);
    // The parser takes the first entry for the program name and skips it.
    QStringList front{QStringLiteral("kavro")};
    front += arguments.mid(0, std::min(taken, arguments.size()));
    // parse() only reports failure, where process() would print a message and end the program; the
    // caller decides what to do with the error.
    if (!parser.parse(front) || !parser.positionalArguments().isEmpty()) {
        result.Chosen = ProgramOptions::Action::Error;
        result.Message = parser.errorText();
        return result;
    }
    if (parser.isSet(set.ProgramDir))
        result.ProgramDir = parser.value(set.ProgramDir);
    // The order is the precedence when several are given: "--check --help" prints the help.
    if (parser.isSet(set.Help))
        result.Chosen = ProgramOptions::Action::Help;
    else if (parser.isSet(set.Version))
        result.Chosen = ProgramOptions::Action::Version;
    else if (parser.isSet(set.Manual))
        result.Chosen = ProgramOptions::Action::Manual;
    else if (parser.isSet(set.Check))
        result.Chosen = ProgramOptions::Action::Check;
    // Several arguments without an exam extension give None, as in "--check foo bar". "--check"
    // alone gives SearchOrDialog and is accepted.
    if (result.Chosen == ProgramOptions::Action::Check && result.Start.Source == StartArguments::SourceKind::None) {
        result.Chosen = ProgramOptions::Action::Error;
        result.Message = QStringLiteral("--check takes one exam or subject-manager file");
    }
    return result;
}

QString ProgramHelpText() {
    QCommandLineParser parser;
    DeclareOn(parser, ProgramOptionSet());
    QString text = parser.helpText();
    // Without an application object Qt has no program name and puts this placeholder in the usage
    // line.
    text.replace(QStringLiteral("<executable_name>"), QStringLiteral("kavro"));
    // The switches are not parser options, so they are added by hand; the manual page carries its
    // own wording of them, to be changed along with this one.
    return text + QStringLiteral("\nAfter the exam path:\n  /d                   no journals for this run\n"
                                 "  /e                   delete the exam when the window closes\n");
}

QString ProgramManualPage(const QString& version) {
    ManualPage page;
    page.Name = QStringLiteral("kavro");
    page.Summary = QStringLiteral("examination client for lab workstations");
    page.Synopsis = {QStringLiteral("kavro [--program-dir DIR] [EXAM [/d] [/e]]"),
                     QStringLiteral("kavro --check [EXAM]"), QStringLiteral("kavro --help | --version")};
    page.Description =
        QStringLiteral("Kavro runs a multiple-choice examination defined by an exam file (.ukv, .fkv), or shows the "
                       "subject manager of a subject-manager file (.fqm) to choose one. The run is scored, "
                       "reported and recorded in journals.");
    page.Options = ProgramOptionSet().All();
    page.Sections = {
        {QStringLiteral("SWITCHES"), QStringLiteral("/d after the exam path: no journals for this run.\n"
                                                    "/e after the exam path: delete the exam when the window "
                                                    "closes.")},
        {QStringLiteral("FILES"),
         QStringLiteral("The program directory holds Language.fll, SetDefault/Rules.txt, the examinee list "
                        "JSpisok.fqj and the journals of exams that keep them locally. A program run from its "
                        "build folder uses the folder of the executable; an installed one uses /var/lib/kavro "
                        "(KAVRO_PROGRAM_DIR or --program-dir choose another), and copies the shipped language "
                        "file and rules from /usr/share/kavro into it when they are missing.")},
        {QStringLiteral("EXIT STATUS"),
         QStringLiteral("0 when the run ended normally; 1 when the exam cannot be opened, or when --check found "
                        "something that would fail an examination; 2 for an option that cannot be read.")},
    };
    return RenderManualPage(page, version);
}

} // namespace kavro
