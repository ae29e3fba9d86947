// kavro-pack: packs exam sources into the system's files, and unpacks and reads them back.

#include "Commands.h"
#include "ExamCheck.h"
#include "PackTool.h"

#include "texts/Cp1251.h"
#include "util/KavroError.h"
#include "util/ManualPages.h"

#include <QGuiApplication>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <exception>
#include <new>
#include <optional>

namespace {

using namespace kavro::pack;

// One row of the command table. A row is used three ways: main finds it by name and runs it,
// PrintUsage lists it, and ManualPageText makes a section of it.
struct Command {
    // Compared whole and with case by main, so "Pack" or "pac" is an unknown command. The manual
    // page shows it in upper case.
    const char* Name;
    // Already padded into two columns by hand, since PrintUsage only puts two spaces before it.
    const char* Summary;
    // Printed with fputs, so a percent sign needs no doubling and the closing line feed must be
    // part of the text.
    const char* Help;
    // Gets the arguments after the command's name. What it returns becomes the exit status of the
    // program.
    int (*Run)(const QStringList&);
};

const Command Commands[] = {
    {"pack", "pack SOURCE OUTPUT.ukv      pack an exam text and its pictures into a uniform exam file",
     "usage: kavro-pack pack SOURCE OUTPUT.ukv [--pictures DIR] [--plain-container] [--force]\n"
     "\n"
     "Packs the section text SOURCE (UTF-8, UTF-16 or Windows-1251) and every picture it names (P1..P4\n"
     "of the questions, PathGraph of [Setup]) into a uniform exam file scrambled with the exam key.\n"
     "Pictures are looked up by their file-name part in DIR (default: the directory of SOURCE), else\n"
     "at the absolute path the text names, and stored under the name the text gives them. The text is\n"
     "checked first (see kavro-pack check): with an error nothing is written.\n"
     "\n"
     "  --pictures DIR     directory holding the pictures\n"
     "  --plain-container  store the container uncompressed\n"
     "  --force            write the file despite errors of the check\n",
     RunPack},
    {"unpack", "unpack INPUT.ukv OUTDIR     write the text and the pictures of a uniform exam file",
     "usage: kavro-pack unpack INPUT.ukv OUTDIR [--raw] [--force]\n"
     "\n"
     "Writes the exam text as OUTDIR/exam.txt (UTF-8, LF line ends) and every other entry as\n"
     "OUTDIR/<file-name part of its name>. Entry names never lead outside OUTDIR, and links in OUTDIR\n"
     "are never followed. All files appear at once, or none.\n"
     "\n"
     "  --raw     keep the exam text as stored (Windows-1251, CR LF)\n"
     "  --force   replace files that OUTDIR already holds (else unpack refuses)\n",
     RunUnpack},
    {"scramble", "scramble INPUT OUTPUT.fkv   scramble a section text into a question file",
     "usage: kavro-pack scramble INPUT OUTPUT.fkv [--pictures DIR] [--force]\n"
     "\n"
     "Converts INPUT (UTF-8, UTF-16 or Windows-1251) to Windows-1251 with CR LF line ends and scrambles\n"
     "it with the exam key. The pictures of a question file stay separate files, found beside it: those\n"
     "found elsewhere (in DIR, or at an absolute path the text names) are copied beside OUTPUT.\n"
     "The text is checked first (see kavro-pack check): with an error nothing is written.\n"
     "\n"
     "  --pictures DIR   where the check looks for the pictures (default: beside INPUT)\n"
     "  --force          write the file despite errors of the check\n",
     RunScramble},
    {"unscramble", "unscramble INPUT.fkv OUTPUT read a question file back into plain text",
     "usage: kavro-pack unscramble INPUT.fkv OUTPUT [--raw]\n"
     "\n"
     "Unscrambles a question file with the exam key (a plain file beginning with \"[Setup]\" is taken\n"
     "as it is) and writes its text as UTF-8 with LF line ends.\n"
     "\n"
     "  --raw   keep the text as stored (Windows-1251, CR LF)\n",
     RunUnscramble},
    {"manager", "manager LIST OUTPUT.fqm     build a subject-manager file from a list",
     "usage: kavro-pack manager LIST OUTPUT.fqm\n"
     "\n"
     "LIST (UTF-8 or Windows-1251) holds one subject per line, fields separated by \"@\":\n"
     "  caption@exam path@share user@share password@subject group\n"
     "Caption and path are required, the other fields may be empty or left out; at most 7 fields.\n"
     "Blank lines are skipped. The result is scrambled with the manager key.\n",
     RunManager},
    {"check", "check FILE...               find the mistakes of exam texts, question and uniform exam files",
     "usage: kavro-pack check FILE... [--pictures DIR]\n"
     "\n"
     "Reads each FILE as the program would (.ukv a uniform exam file, .fkv a question file, anything\n"
     "else an exam text in UTF-8, UTF-16 or Windows-1251) and reports every mistake that would show as a\n"
     "blank page, a wrong score, a silent fallback or a locked-out examinee, one per line:\n"
     "  FILE:LINE: error: ...     the exam does not work as written\n"
     "  FILE:LINE: warning: ...   it works, perhaps not as meant\n"
     "Lines count in the exam text (for .ukv and .fkv the text inside). Pictures are looked up where\n"
     "the program finds them and decoded. Status: 0 without errors, 1 with errors, 2 when a file\n"
     "cannot be read. The keys are described in docs/exam-format.md.\n"
     "\n"
     "  --pictures DIR   where the pictures of an exam text are (default: beside it)\n",
     RunCheck},
    {"text", "text FILE                   print the plain content of a scrambled file",
     "usage: kavro-pack text FILE [--key-role exam|manager|register|report] [--show-secrets]\n"
     "\n"
     "Prints the plain content of FILE as UTF-8. The key follows the extension: .fkv and .ukv the exam\n"
     "key (.ukv prints the exam text of the container), .fqm the manager key, .pwl the register key,\n"
     ".fqr the report key. Passwords (register entries, share passwords of manager files and of\n"
     "[Setup]) are shown as *** unless --show-secrets is given. A journal (.fqj) is plain text, not\n"
     "scrambled: the journal command prints its runs.\n"
     "\n"
     "  --key-role ROLE   use the key of ROLE whatever the extension\n"
     "  --show-secrets    print passwords in clear\n",
     RunText},
    {"journal", "journal DIR                 print the runs recorded in a journal directory",
     "usage: kavro-pack journal DIR\n"
     "\n"
     "Prints the runs of DIR's result journal (Journal.fqj) joined to its subject journal (JTema.fqj)\n"
     "as UTF-8, one run a line, fields separated by tabs: date, group, name, subject number and title,\n"
     "the verdict on each question (1 right, 0 wrong, 2 don't know), the counts, percentage, grade or\n"
     "\"not finished\", and the report file. Lines that are no run (cut short, foreign, edited by hand)\n"
     "follow as comments starting with \"#\". DIR may be \\\\server\\share\\dir.\n",
     RunJournal},
    {"roster", "roster CLASS.csv OUT.fqj    make the examinee list JSpisok.fqj from a class list",
     "usage: kavro-pack roster CLASS.csv JSpisok.fqj\n"
     "\n"
     "Writes the examinee list a list-only exam (Spisok=1) lets examinees choose from: one \"group@name\"\n"
     "line per row of CLASS.csv, in its order, in Windows-1251 with CR LF. CLASS.csv is a class list as\n"
     "a spreadsheet exports it: its first row names the columns group and name (other columns are\n"
     "ignored), fields are separated by commas (or semicolons throughout), quoted or not; UTF-8 with or\n"
     "without a byte-order mark, UTF-16 with one, or Windows-1251; CR LF or LF. A name Windows-1251\n"
     "cannot hold, an empty group or name, or an \"@\" is refused with its CSV line, status 1, and\n"
     "nothing is written. Put the result into the journal directory of the exam.\n",
     RunRoster},
    {"import", "import FILE OUT.txt         bring GIFT, Aiken or Moodle XML questions into an exam text",
     "usage: kavro-pack import FILE OUT.txt [--format gift|aiken|moodle]\n"
     "\n"
     "Writes the multiple-choice questions of FILE as an exam text OUT.txt (UTF-8, LF line ends), the\n"
     "pictures Moodle XML embeds in the questions beside it. The format follows the content unless\n"
     "--format names it. A question with one right answer and up to five answers is carried with its\n"
     "texts; what the exam cannot hold (other question types, more answers, several right or weighted\n"
     "answers, feedback, formatting, titles, categories) is listed, one warning per thing with the\n"
     "line of FILE, and left out. Check the result with kavro-pack check and edit it in kavro-editor.\n"
     "\n"
     "  --format F   gift, aiken or moodle\n",
     RunImport},
    {"print", "print EXAM OUT.pdf          the exam on paper: an A4 PDF, with an answer key",
     "usage: kavro-pack print EXAM OUT.pdf [--key]\n"
     "\n"
     "Writes every question of EXAM (an exam text, .fkv or .ukv) with its shown answers and pictures to\n"
     "an A4 PDF, numbered as the examinee sees them without shuffling (question 1 is [V0], answers in\n"
     "file order). Pictures of a text or .fkv are found beside it. The words of the page follow the\n"
     "system's language.\n"
     "\n"
     "  --key   add a page with the right answer of each question\n",
     RunPrint},
};

void PrintUsage(std::FILE* to) {
    std::fputs("usage: kavro-pack COMMAND ARGS...  (kavro-pack COMMAND --help for details)\n"
               "       kavro-pack --help | --version\n\ncommands:\n",
               to);
    for (const Command& command : Commands)
        std::fprintf(to, "  %s\n", command.Summary);
    std::fputs("\nKeys come from KAVRO_EXAM_KEY, KAVRO_MANAGER_KEY, KAVRO_REGISTER_KEY and KAVRO_REPORT_KEY\n"
               "when set, else the built-in ones.\n",
               to);
}

// kavro-pack(1), from the same command table the help prints.
QString ManualPageText() {
    kavro::ManualPage page;
    page.Name = QStringLiteral("kavro-pack");
    page.Summary = QStringLiteral("authoring tool for Kavro exams");
    page.Synopsis = {QStringLiteral("kavro-pack COMMAND ARGS..."), QStringLiteral("kavro-pack COMMAND --help"),
                     QStringLiteral("kavro-pack --help | --version")};
    page.Description = QStringLiteral("Packs exam sources into the system's files, and unpacks and reads them back.");
    page.Options = {QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")}, QString()),
                    QCommandLineOption({QStringLiteral("v"), QStringLiteral("version")}, QString())};
    for (const Command& command : Commands)
        page.Sections.emplace_back(
            QStringLiteral("COMMAND ") + QString::fromLatin1(command.Name).toUpper(),
            QStringLiteral("  ") +
                QString::fromUtf8(command.Help).trimmed().replace(QStringLiteral("\n"), QStringLiteral("\n  ")));
    page.Sections.emplace_back(QStringLiteral("ENVIRONMENT"),
                               QStringLiteral("KAVRO_EXAM_KEY, KAVRO_MANAGER_KEY, KAVRO_REGISTER_KEY and "
                                              "KAVRO_REPORT_KEY replace the built-in keys when set."));
    return kavro::RenderManualPage(page, QStringLiteral(KAVRO_VERSION));
}

// The request may stand anywhere among the arguments, as in "check a.txt --help". After "--"
// everything is an operand, so "check -- --help" does not ask for help.
bool AsksForHelp(const QStringList& args) {
    for (const QString& arg : args) {
        if (arg == QLatin1String("--"))
            return false;
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h"))
            return true;
    }
    return false;
}

// Only prints: the caller still has to return the status. The message goes through "%s", so a
// percent sign in a file name is harmless.
void Fail(const std::string& message) {
    std::fprintf(stderr, "kavro-pack: %s\n", message.c_str());
}

} // namespace

// The decoders' own complaints ("libpng error: ...") and Qt's start-up notes would come before the
// tool's messages; the check says itself which picture does not decode.
static void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // Debug, info and warning messages are dropped. After a fatal one Qt ends the process once
    // this handler returns, so this line is the last chance to show the reason.
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "kavro-pack: %s\n", message.toLocal8Bit().constData());
}

int main(int argc, char** argv) {
    qInstallMessageHandler(QuietQtMessages);
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    if (args.isEmpty()) {
        PrintUsage(stderr);
        return 2;
    }
    const QString name = args.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        PrintUsage(stdout);
        return 0;
    }
    if (name == QLatin1String("--version") || name == QLatin1String("-v")) {
        std::fputs("kavro-pack " KAVRO_VERSION "\n", stdout);
        return 0;
    }
    if (name == QLatin1String("--man")) {
        std::fputs(ManualPageText().toUtf8().constData(), stdout);
        return 0;
    }
    for (const Command& command : Commands) {
        if (name != QLatin1String(command.Name))
            continue;
        if (AsksForHelp(args)) {
            std::fputs(command.Help, stdout);
            return 0;
        }
        // Metafile pictures are drawn with fonts, which need a Gui application (no display): made when
        // the first one is checked, so that other commands start as fast as before.
        std::optional<QGuiApplication> gui;
        StartGuiApplication = [&] {
            if (gui)
                return;
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            gui.emplace(argc, argv);
        };
        try {
            SeedRandom();
            return command.Run(args);
        } catch (const UsageError& e) {
            Fail(std::string(command.Name) + ": " + e.what());
            return 2;
        } catch (const Failure& e) {
            Fail(e.what());
        } catch (const kavro::KavroError& e) {
            Fail(kavro::pack::Display(kavro::FromCp1251(e.what())));
        } catch (const std::bad_alloc&) {
            Fail("not enough memory for this input");
        } catch (const std::exception& e) {
            Fail(e.what());
        }
        return 1;
    }
    Fail("unknown command " + kavro::pack::Display(name) + " (see kavro-pack --help)");
    return 2;
}
