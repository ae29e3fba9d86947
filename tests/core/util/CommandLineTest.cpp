/*
 * Checks the way from the command line to an exam that can be read. Arguments become a program
 * action and a start path with switches; the path is then resolved against the disk, and the
 * entries of a manager file pass through SubjectManager and come out as paths for the same
 * resolving step. The parsing tests are tables of argument lists and touch no files. The resolving
 * tests depend on the working directory, which the whole process shares, so each one changes it
 * and puts it back at its end.
 */
#include "util/CommandLine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kavro {
namespace {

// One row of the table: the arguments without the program's own name, and what parsing must make
// of them. An empty path goes with the sources that name no file.
struct ArgumentCase {
    QStringList arguments;
    StartArguments::SourceKind source;
    QString path;
    bool noJournals;
    bool erase;
};

TEST(StartArguments, PathAndSwitchesFromTheArguments) {
    using S = StartArguments::SourceKind;
    // A path that the shell split at a blank is joined again: "C:\My" and "exams\physics.fkv" give
    // "C:\My exams\physics.fkv", and the "/e" behind it is still a switch. A lone "/e" is taken as
    // the path itself, while after "notes.txt", which gives no path, it does set the erase flag.
    // An inner ".ukv" doesn't end the path in "b.ukv.a.fkv".
    const ArgumentCase cases[] = {
        {{}, S::SearchOrDialog, {}, false, false},
        {{QStringLiteral("/e")}, S::Path, QStringLiteral("/e"), false, false},
        {{QStringLiteral("C:\\Exams\\a.fkv")}, S::Path, QStringLiteral("C:\\Exams\\a.fkv"), false, false},
        {{QStringLiteral("C:\\Exams\\a.fkv"), QStringLiteral("/d")},
         S::Path,
         QStringLiteral("C:\\Exams\\a.fkv"),
         true,
         false},
        {{QStringLiteral("C:\\My"), QStringLiteral("exams\\physics.fkv"), QStringLiteral("/e")},
         S::Path,
         QStringLiteral("C:\\My exams\\physics.fkv"),
         false,
         true},
        {{QStringLiteral("C:\\Exams\\a.FKV"), QStringLiteral("x")},
         S::Path,
         QStringLiteral("C:\\Exams\\a.FKV"),
         false,
         false},
        {{QStringLiteral("b.ukv.a.fkv"), QStringLiteral("x")}, S::Path, QStringLiteral("b.ukv.a.fkv"), false, false},
        {{QStringLiteral("list.FQM"), QStringLiteral("/D"), QStringLiteral("/E")},
         S::Path,
         QStringLiteral("list.FQM"),
         false,
         false},
        {{QStringLiteral("notes.txt"), QStringLiteral("/e")}, S::None, {}, false, true},
        // POSIX paths carry slashes of their own: only what follows the path holds switches.
        {{QStringLiteral("/home/ann/exams/physics.ukv"), QStringLiteral("/d")},
         S::Path,
         QStringLiteral("/home/ann/exams/physics.ukv"),
         true,
         false},
        {{QStringLiteral("/data/x.fkv"), QStringLiteral("extra")},
         S::Path,
         QStringLiteral("/data/x.fkv"),
         false,
         false},
        {{QStringLiteral("/home/ann/My"), QStringLiteral("exams/de.fkv"), QStringLiteral("/e")},
         S::Path,
         QStringLiteral("/home/ann/My exams/de.fkv"),
         false,
         true},
    };
    for (const ArgumentCase& c : cases) {
        const StartArguments parsed = ParseStartArguments(c.arguments);
        // Joined with a bar, since a blank would hide where one argument ends and the next begins.
        SCOPED_TRACE(c.arguments.join(QLatin1Char('|')).toStdString());
        EXPECT_EQ(parsed.Source, c.source);
        EXPECT_EQ(parsed.Path, c.path);
        EXPECT_EQ(parsed.NoJournals, c.noJournals);
        EXPECT_EQ(parsed.EraseAfterUse, c.erase);
    }
}

// The ending must match in case and stand at the end of the whole path, not in a directory name.
// ParseStartArguments is wider: it accepts "list.FQM" as a path.
TEST(StartArguments, ManagerTestIsCaseSensitive) {
    EXPECT_TRUE(IsManagerPath(QStringLiteral("/x/list.fqm")));
    EXPECT_FALSE(IsManagerPath(QStringLiteral("/x/list.FQM")));
    EXPECT_FALSE(IsManagerPath(QStringLiteral("/x.fqm/list")));
}

TEST(StartArguments, ExamPathFallsBackToTheBareNameInTheCurrentDirectory) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    // The temporary QFile creates an empty file and closes it at the end of the statement; the
    // lookups below need only its name.
    QFile(QStringLiteral("here.fkv")).open(QIODevice::WriteOnly);
    // The directory doesn't exist, so the file name alone is tried in the current directory, and
    // the answer is that relative name. A path that does exist comes back unchanged, as the next
    // check shows.
    EXPECT_EQ(ResolveExamPath(QStringLiteral("/no/such/dir/here.fkv")), QStringLiteral("here.fkv"));
    EXPECT_EQ(ResolveExamPath(dir.filePath(QStringLiteral("here.fkv"))), dir.filePath(QStringLiteral("here.fkv")));
    EXPECT_TRUE(ResolveExamPath(QStringLiteral("/no/such/dir/other.fkv")).isEmpty());
    // The folder already holds here.fkv, so this also shows that an exam file isn't taken for a
    // manager file.
    EXPECT_TRUE(FirstManagerFile(dir.path()).isEmpty());
    QFile(QStringLiteral("one.fqm")).open(QIODevice::WriteOnly);
    EXPECT_EQ(FirstManagerFile(dir.path()), QStringLiteral("one.fqm"));
    // Later tests share the working directory, and the temporary folder is removed when dir goes
    // out of scope, so the process has to leave it first.
    QDir::setCurrent(previous);
}

} // namespace
} // namespace kavro

#include "exam/ExamServices.h"
#include "exam/SubjectManager.h"
#include "files/LoadExamSettings.h"
#include "files/ManagerFile.h"
#include "files/StreamContainer.h"
#include "files/TextLines.h"
#include "support/ExamFiles.h"
#include "util/ProgramValues.h"

namespace kavro {
namespace {

struct OptionCase {
    QStringList arguments;
    ProgramOptions::Action action;
    QString programDir;
    StartArguments::SourceKind source;
    QString path;
};

TEST(ProgramOptions, OnlyDeclaredOptionsAtTheFrontCount) {
    using A = ProgramOptions::Action;
    using S = StartArguments::SourceKind;
    // Options count until the first argument that isn't one: "--help" after "a.fkv" no longer asks
    // for help. The value of "--program-dir" may follow as its own argument or after "="; with no
    // value the action is Error. What remains goes through the start argument parsing, so
    // "--check" alone keeps SearchOrDialog, while "--check" with arguments that give no path is an
    // Error.
    const OptionCase cases[] = {
        {{QStringLiteral("--help")}, A::Help, {}, S::SearchOrDialog, {}},
        {{QStringLiteral("-h")}, A::Help, {}, S::SearchOrDialog, {}},
        {{QStringLiteral("--version")}, A::Version, {}, S::SearchOrDialog, {}},
        {{QStringLiteral("--check")}, A::Check, {}, S::SearchOrDialog, {}},
        {{QStringLiteral("--check"), QStringLiteral("lab.fqm")}, A::Check, {}, S::Path, QStringLiteral("lab.fqm")},
        {{QStringLiteral("--program-dir"), QStringLiteral("/srv/lab"), QStringLiteral("a.ukv"), QStringLiteral("/d")},
         A::Run,
         QStringLiteral("/srv/lab"),
         S::Path,
         QStringLiteral("a.ukv")},
        {{QStringLiteral("--program-dir=/srv/lab")}, A::Run, QStringLiteral("/srv/lab"), S::SearchOrDialog, {}},
        // Anything else is an exam path, as it always was.
        {{QStringLiteral("-x.fkv")}, A::Run, {}, S::Path, QStringLiteral("-x.fkv")},
        {{QStringLiteral("--helpful.fkv")}, A::Run, {}, S::Path, QStringLiteral("--helpful.fkv")},
        {{QStringLiteral("a.fkv"), QStringLiteral("--help")}, A::Run, {}, S::Path, QStringLiteral("a.fkv")},
        {{QStringLiteral("--program-dir")}, A::Error, {}, S::SearchOrDialog, {}},
        {{QStringLiteral("--check"), QStringLiteral("notes.txt"), QStringLiteral("x")}, A::Error, {}, S::None, {}},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char('|')).toStdString());
        const ProgramOptions parsed = ParseProgramOptions(c.arguments);
        EXPECT_EQ(parsed.Chosen, c.action);
        EXPECT_EQ(parsed.ProgramDir, c.programDir);
        EXPECT_EQ(parsed.Start.Source, c.source);
        EXPECT_EQ(parsed.Start.Path, c.path);
    }
    // The table has no column for switches, so this shows separately that "/d" still reaches the
    // start arguments when an option stands in front.
    EXPECT_TRUE(ParseProgramOptions({QStringLiteral("--program-dir"), QStringLiteral("/l"), QStringLiteral("a.ukv"),
                                     QStringLiteral("/d")})
                    .Start.NoJournals);
}

TEST(ProgramOptions, HelpAndManualPageComeFromTheSameDeclarations) {
    const QString help = ProgramHelpText();
    const QString manual = ProgramManualPage(QStringLiteral("9.9"));
    for (const QCommandLineOption& option : ProgramOptionSet().All()) {
        // Relies on the long name being the last of an option's names, because the searches below
        // put two dashes before it.
        const QString name = option.names().last();
        const bool hidden = option.flags() & QCommandLineOption::HiddenFromHelp;
        // Compared with !hidden, so the check works both ways: a visible option must be listed and
        // a hidden one must not appear.
        EXPECT_EQ(help.contains(QStringLiteral("--") + name), !hidden) << name.toStdString();
        QString roffName = QStringLiteral("\\-\\-") + name;
        // Roff needs hyphens escaped inside the name too. Only this name is handled here; another
        // option with an inner hyphen would be searched for unescaped.
        roffName.replace(QStringLiteral("program-dir"), QStringLiteral("program\\-dir"));
        EXPECT_EQ(manual.contains(QStringLiteral("\\fB") + roffName + QStringLiteral("\\fR")), !hidden)
            << name.toStdString();
    }
    EXPECT_TRUE(manual.startsWith(QStringLiteral(".TH KAVRO 1 \"\" \"kavro 9.9\"")));
    // Qt's parser writes this placeholder for the program name when no application object exists.
    EXPECT_FALSE(help.contains(QStringLiteral("<executable_name>")));
}

// A manager file's paths, however they are written, open on every route: the path Start gives (the
// route after a finished run), and ResolveExamPath of it (the routes at start-up), from any directory.
TEST(ExamPathRoutes, EveryWayOfWritingAManagerPathOpensTheExam) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("lab/exams/sub")));
    // One entry below passes through "other" and back with "..", which on POSIX systems works only
    // if that directory exists. It also serves as a working directory.
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("lab/exams/other")));
    const QString exam = root.filePath(QStringLiteral("lab/exams/sub/science.fkv"));
    test::WriteQuestionFile(exam, "[Setup]\nCEdit=Science\n[V0]\nQ=1+1?\nA1=2\n", true);
    // Only the part below the root gets backslashes, which makes an absolute path with mixed
    // separators.
    QString absoluteWindows = exam;
    absoluteWindows.replace(QStringLiteral("/lab/exams/sub/"), QStringLiteral("/lab\\exams\\sub\\"));
    const QString entries[] = {
        QStringLiteral("exams\\sub\\science.fkv"),
        QStringLiteral("exams/sub/science.fkv"),
        QStringLiteral(".\\exams\\sub\\science.fkv"),
        QStringLiteral("exams\\other\\..\\sub\\science.fkv"),
        QStringLiteral("exams/other/..\\sub/./science.fkv"),
        exam,
        absoluteWindows,
    };
    const QString previous = QDir::currentPath();
    // The directories lie above, at and below the manager's folder, so its relative path changes
    // from "lab/subjects.fqm" to "subjects.fqm" to "../../subjects.fqm", while the entries stay
    // relative to "lab".
    for (const QString& workingDir :
         {root.path(), root.filePath(QStringLiteral("lab")), root.filePath(QStringLiteral("lab/exams/other"))}) {
        ASSERT_TRUE(QDir::setCurrent(workingDir));
        const QString managerPath = QDir::current().relativeFilePath(root.filePath(QStringLiteral("lab/subjects.fqm")));
        for (const QString& entry : entries) {
            SCOPED_TRACE((workingDir + QStringLiteral(" | ") + entry).toStdString());
            SubjectManager manager;
            // The manager file is built in memory and subjects.fqm is never written; its path
            // matters only as the base for the entry.
            manager.Load(ManagerFile({ManagerEntry{"Science", entry.toStdString(), {}, {}, {}}}), managerPath);
            manager.ItemSelected(0);
            ProgramValues program;
            NoShares services;
            const std::optional<QString> chosen = manager.Start(program, services);
            ASSERT_TRUE(chosen.has_value());
            const QString resolved = ResolveExamPath(*chosen);
            ASSERT_FALSE(resolved.isEmpty());
            // Canonical paths are compared because the spellings may differ in "..", "." or links
            // and still mean the same file.
            EXPECT_EQ(QFileInfo(resolved).canonicalFilePath(), QFileInfo(exam).canonicalFilePath());
            // The answer of Start is read directly as well, so it has to be usable from the
            // current directory without ResolveExamPath.
            for (const QString& route : {*chosen, resolved}) {
                TextLines text;
                StreamContainer container;
                ReadExamText(route, ExamFileKindOf(route), text, container);
                EXPECT_FALSE(text.Empty()) << route.toStdString();
            }
        }
    }
    QDir::setCurrent(previous);
}

TEST(ExamPathRoutes, TheReadmeDemoManagerOpensEverySubject) {
    // As the README starts it: from the source folder, the manager named relative to it.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(QStringLiteral(KAVRO_SOURCE_DIR));
    const QString managerPath =
        QDir::current().relativeFilePath(QStringLiteral(KAVRO_RUN_DIR "/examples/subjects.fqm"));
    SubjectManager manager;
    manager.Load(ReadManagerFile(managerPath), managerPath);
    int opened = 0;
    // Round -1 tests the list as it stands right after loading, before any group is chosen; the
    // later rounds choose each group in turn.
    for (int group = -1; group < static_cast<int>(manager.SubjectGroups().size()); ++group) {
        if (group >= 0)
            manager.ChooseSubjectGroup(group);
        for (int item = 0; item < manager.ShownCount(); ++item) {
            manager.ItemSelected(item);
            ProgramValues program;
            NoShares services;
            const QString resolved = ResolveExamPath(manager.Start(program, services).value_or(QString()));
            EXPECT_FALSE(resolved.isEmpty()) << manager.Shown(item).Caption;
            opened += resolved.isEmpty() ? 0 : 1;
        }
    }
    // Without this lower bound an empty manager would pass, since the loops would check nothing. A
    // subject shown in more than one round is counted each time.
    EXPECT_GE(opened, 3);
    QDir::setCurrent(previous);
}

} // namespace
} // namespace kavro
