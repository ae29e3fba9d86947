// kavro-pack: packs exam sources into the system's files, and unpacks and reads them back.

#include "Commands.h"
#include "PackTool.h"

#include "texts/Cp1251.h"
#include "util/KavroError.h"

#include <QString>
#include <QStringList>
#include <cstdio>
#include <exception>

namespace {

using namespace kavro::pack;

struct Command {
    const char* Name;
    const char* Summary;
    const char* Help;
    int (*Run)(const QStringList&);
};

const Command Commands[] = {
    {"pack", "pack SOURCE OUTPUT.ukv      pack an exam text and its pictures into a uniform exam file",
     "usage: kavro-pack pack SOURCE OUTPUT.ukv [--pictures DIR] [--plain-container]\n"
     "\n"
     "Packs the section text SOURCE (UTF-8 or Windows-1251) and every picture it names (P1..P4 of the\n"
     "questions, PathGraph of [Setup]) into a uniform exam file scrambled with the exam key.\n"
     "Pictures are looked up by their file-name part in DIR (default: the directory of SOURCE) and\n"
     "stored under the name the text gives them.\n"
     "\n"
     "  --pictures DIR     directory holding the pictures\n"
     "  --plain-container  store the container uncompressed\n",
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
     "usage: kavro-pack scramble INPUT OUTPUT.fkv\n"
     "\n"
     "Converts INPUT (UTF-8 or Windows-1251) to Windows-1251 with CR LF line ends and scrambles it\n"
     "with the exam key. The pictures of a question file stay separate files.\n",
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
};

void PrintUsage(std::FILE* to) {
    std::fputs("usage: kavro-pack COMMAND ARGS...  (kavro-pack COMMAND --help for details)\n\ncommands:\n", to);
    for (const Command& command : Commands)
        std::fprintf(to, "  %s\n", command.Summary);
    std::fputs("\nKeys come from KAVRO_EXAM_KEY, KAVRO_MANAGER_KEY, KAVRO_REGISTER_KEY and KAVRO_REPORT_KEY\n"
               "when set, else the built-in ones.\n",
               to);
}

bool AsksForHelp(const QStringList& args) {
    for (const QString& arg : args) {
        if (arg == QLatin1String("--"))
            return false;
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h"))
            return true;
    }
    return false;
}

void Fail(const std::string& message) {
    std::fprintf(stderr, "kavro-pack: %s\n", message.c_str());
}

} // namespace

int main(int argc, char** argv) {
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
    for (const Command& command : Commands) {
        if (name != QLatin1String(command.Name))
            continue;
        if (AsksForHelp(args)) {
            std::fputs(command.Help, stdout);
            return 0;
        }
        try {
            SeedRandom();
            return command.Run(args);
        } catch (const UsageError& e) {
            Fail(std::string(command.Name) + ": " + e.what());
            return 2;
        } catch (const Failure& e) {
            Fail(e.what());
        } catch (const kavro::KavroError& e) {
            Fail(Display(kavro::FromCp1251(e.what())));
        } catch (const std::exception& e) {
            Fail(e.what());
        }
        return 1;
    }
    Fail("unknown command " + Display(name) + " (see kavro-pack --help)");
    return 2;
}
