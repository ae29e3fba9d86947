// kavro-results: the runs of lab journal directories for the teacher, in a window or exported.

#include "ClassSheet.h"
#include "Exports.h"
#include "ResultsWindow.h"

#include "net/NetworkShares.h"
#include "texts/Cp1251.h"
#include "util/FileBackends.h"
#include "util/ManualPages.h"

#include <QApplication>
#include <QCollator>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>

using namespace kavro::results;
using kavro::ToCp1251;

namespace {

// ManualPageText takes this text apart line by line, so its layout matters. Each usage form must
// start with kavro-results, after "usage: " on the first line, and a continuation line must not
// start with that word, or it would become a form of its own.
const char Synopsis[] =
    "usage: kavro-results [DIR...] [--database FILE]\n"
    "       kavro-results export DIR... OUT.csv|OUT.xlsx|OUT.pdf [--subject TITLE] [--group GROUP]\n"
    "                     [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--attempts all|best|last]\n"
    "                     [--sort group|name|date|grade] [--database FILE]\n"
    "       kavro-results items DIR... OUT.csv|OUT.xlsx [the filters of export] [--database FILE]\n"
    "       kavro-results --help | --version\n";

// Both --help and the manual page use this text. A single line break is only a terminal wrap and
// becomes a space in the manual page, so two paragraphs need an empty line between them to stay
// apart.
const char Description[] =
    "Shows the runs recorded in journal directories (Journal.fqj, JTema.fqj and report/) and, with\n"
    "--database, those of a kavro-monitor database. export writes the runs the filters choose: CSV\n"
    "(UTF-8 with a byte-order mark), an xlsx spreadsheet (runs and per-question figures) or a PDF class\n"
    "sheet with the charts.\n"
    "\n"
    "items writes the item analysis of the runs the filters choose: per question of each subject the\n"
    "runs that answered it, the share right, the discrimination index (the share right in the top 27 %\n"
    "of finished runs by percentage minus that in the bottom 27 %, marked when below 0.2 or negative)\n"
    "and the share of the reports showing each answer chosen; then per group and subject the runs, the\n"
    "mean, median and standard deviation of the percentage and the grades. --attempts best or last keeps\n"
    "one run per examinee and subject: the highest percentage, or the latest. --sort orders the runs by\n"
    "group (in school order: 5А before 10А), then name, by name, by date and time, or by grade from the\n"
    "best; without it they keep the journals' order.\n"
    "\n"
    "A directory may be a share, \\\\server\\share\\dir: connected as --share-user USER (DOMAIN\\user;\n"
    "default: the current user) with the password in KAVRO_SHARE_PASSWORD, never on the command line.\n";

// kavro-results(1), from the same texts --help prints.
QString ManualPageText() {
    // The six lines of Synopsis become four entries: the window, export with its two continuation
    // lines joined on by spaces, items, and the last form. The first line must yield an entry,
    // since a continuation is added to the back of the list, which must not be empty by then.
    kavro::ManualPage page;
    page.Name = QStringLiteral("kavro-results");
    page.Summary = QStringLiteral("the runs of Kavro lab journals, in a table, charts and exports");
    for (const QString& line : QString::fromUtf8(Synopsis).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString trimmed = line.trimmed().remove(QRegularExpression(QStringLiteral("^usage: ")));
        if (trimmed.startsWith(QLatin1String("kavro-results")))
            page.Synopsis.append(trimmed);
        else
            page.Synopsis.back() += QLatin1Char(' ') + trimmed;
    }
    // The help's lines are cut for a terminal; the page's paragraphs are set by man.
    page.Description = QString::fromUtf8(Description)
                           .trimmed()
                           .replace(QRegularExpression(QStringLiteral("(?<!\\n)\\n(?!\\n)")), QStringLiteral(" "));
    return kavro::RenderManualPage(page, QStringLiteral(KAVRO_VERSION));
}

// What Parse made of the command line. For export and items the last of Paths is the output file
// and those before it are the directories; for the window all of them are passed on as given.
struct Options {
    QStringList Paths;
    QStringList Databases;
    QString ShareUser;
    ResultFilter Filter;
    enum class Command { Window, Export, Items } Command = Command::Window;
    // The order after None must match the list of names in Parse, which turns a position in that
    // list into one of these values.
    enum class SortBy { None, Group, Name, Date, Grade } Sort = SortBy::None;
};

// Ends the process at once with the message on stderr. Code 2 is for a command line that can't be
// used, code 1 for work that failed: a share, a source, filters that match nothing, or writing. As
// std::exit doesn't unwind the stack, local objects of the callers are not destroyed.
[[noreturn]] void Fail(const QString& message, int code) {
    std::fprintf(stderr, "kavro-results: %s\n", message.toLocal8Bit().constData());
    std::exit(code);
}

// A day that isn't in the calendar is refused like bad syntax: 2024-02-30 gives an invalid QDate
// and ends the program with code 2. The option's name is passed in only for the message.
QDate DateOption(const QString& option, const QString& value) {
    const QDate date = QDate::fromString(value, Qt::ISODate);
    if (!date.isValid())
        Fail(QApplication::translate("Results", "%1 wants a date as YYYY-MM-DD, not \"%2\"").arg(option, value), 2);
    return date;
}

// Turns the arguments, without the program name, into Options, or ends through Fail. The command
// word counts only as the first argument; later on, "export" is an ordinary path. A repeated
// filter option overwrites the earlier value, while --database adds to a list.
Options Parse(QStringList args) {
    Options o;
    if (!args.isEmpty() && (args.front() == QLatin1String("export") || args.front() == QLatin1String("items"))) {
        o.Command = args.front() == QLatin1String("export") ? Options::Command::Export : Options::Command::Items;
        args.removeFirst();
    }
    // Goes false at a bare "--", after which each argument is a path, even one that starts with
    // two dashes.
    bool options = true;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString arg = args[i];
        if (options && arg == QLatin1String("--")) {
            options = false;
            continue;
        }
        // Only two dashes mark an option here, so an argument with a single dash is kept as a
        // path.
        if (!options || !arg.startsWith(QLatin1String("--"))) {
            o.Paths.append(arg);
            continue;
        }
        // The split is at the first equals sign, so --subject=a=b gives the key --subject and the
        // value a=b. Without a sign the next argument is used up as the value, whatever it looks
        // like. This happens before the key is checked, so an unknown option in last place is
        // reported as wanting a value.
        const qsizetype equals = arg.indexOf(QLatin1Char('='));
        const QString key = equals < 0 ? arg : arg.left(equals);
        QString value;
        if (equals >= 0)
            value = arg.mid(equals + 1);
        else if (i + 1 < args.size())
            value = args[++i];
        else
            Fail(QApplication::translate("Results", "%1 wants a value").arg(key), 2);
        // The order of the --attempts branches matters: the three good values are tested together
        // with the key, and the later branch with the key alone catches each other value. Put
        // earlier, it would refuse the good ones too.
        if (key == QLatin1String("--database"))
            o.Databases.append(value);
        else if (key == QLatin1String("--share-user"))
            o.ShareUser = value;
        else if (key == QLatin1String("--subject"))
            o.Filter.Subject = value;
        else if (key == QLatin1String("--group"))
            o.Filter.Group = value;
        else if (key == QLatin1String("--from"))
            o.Filter.From = DateOption(key, value);
        else if (key == QLatin1String("--to"))
            o.Filter.To = DateOption(key, value);
        else if (key == QLatin1String("--attempts") && value == QLatin1String("all"))
            o.Filter.Attempt = ResultFilter::Attempts::All;
        else if (key == QLatin1String("--attempts") && value == QLatin1String("best"))
            o.Filter.Attempt = ResultFilter::Attempts::Best;
        else if (key == QLatin1String("--attempts") && value == QLatin1String("last"))
            o.Filter.Attempt = ResultFilter::Attempts::Last;
        else if (key == QLatin1String("--sort")) {
            const QStringList names{QStringLiteral("group"), QStringLiteral("name"), QStringLiteral("date"),
                                    QStringLiteral("grade")};
            const qsizetype found = names.indexOf(value);
            if (found < 0)
                Fail(QApplication::translate("Results", "--sort wants group, name, date or grade, not \"%1\"")
                         .arg(value),
                     2);
            // Position 0 is "group", but SortBy starts with None, hence the one added: "date" is
            // at 2 and becomes 3, which is Date.
            o.Sort = static_cast<Options::SortBy>(found + 1);
        } else if (key == QLatin1String("--attempts"))
            Fail(QApplication::translate("Results", "--attempts wants all, best or last, not \"%1\"").arg(value), 2);
        else
            Fail(QApplication::translate("Results", "unknown option %1 (see kavro-results --help)").arg(key), 2);
    }
    // Compared only when both ends are given. The same day for both is accepted.
    if (o.Filter.From.isValid() && o.Filter.To.isValid() && o.Filter.From > o.Filter.To)
        Fail(QApplication::translate("Results", "--from %1 is after --to %2")
                 .arg(o.Filter.From.toString(Qt::ISODate), o.Filter.To.toString(Qt::ISODate)),
             2);
    return o;
}

// The heading of the PDF class sheet, built from the filters as typed. With no subject and the
// group 10А it is "all subjects, 10А". If only one date is set, the other side of the dash stays
// empty, because an invalid QDate prints as nothing.
QString Heading(const ResultFilter& f) {
    QStringList parts;
    parts << (f.Subject.isEmpty() ? QApplication::translate("Results", "all subjects") : f.Subject);
    if (!f.Group.isEmpty())
        parts << f.Group;
    if (f.From.isValid() || f.To.isValid())
        parts << QStringLiteral("%1 – %2").arg(f.From.toString(Qt::ISODate), f.To.toString(Qt::ISODate));
    return parts.join(QStringLiteral(", "));
}

// Shares are read through the program's own SMB client, with the credentials given.
void ConnectShares(const Options& o) {
    // Taken from the environment once and used for each share on the command line.
    const std::string password = ToCp1251(qEnvironmentVariable("KAVRO_SHARE_PASSWORD"));
    // Paths still holds the output file of export and items, so a share named only there is
    // connected as well.
    for (const QString& path : o.Paths) {
        if (!kavro::IsUncPath(path))
            continue;
        // Results 0 and 85 both let the loop go on; with another result the program ends before a
        // journal is read.
        const int code = kavro::ConnectNetworkShare(path, ToCp1251(o.ShareUser), password);
        if (code != 0 && code != 85)
            Fail(QApplication::translate("Results", "cannot connect %1 (error %2)").arg(path).arg(code), 1);
    }
}

// What the filters could have chosen: the titles, or the groups, that the runs have.
QString NothingMatches(const std::vector<ResultRow>& rows, const ResultFilter& filter) {
    // Subject and group are tried one at a time, each in a filter with its other fields at their
    // defaults, to find which of them matches no run. If each matches some run but no run meets
    // all the filters, only the first line of the message remains.
    ResultFilter subjectOnly;
    subjectOnly.Subject = filter.Subject;
    ResultFilter groupOnly;
    groupOnly.Group = filter.Group;
    const bool subjectFound =
        std::any_of(rows.begin(), rows.end(), [&](const ResultRow& r) { return subjectOnly.Matches(r); });
    const bool groupFound =
        std::any_of(rows.begin(), rows.end(), [&](const ResultRow& r) { return groupOnly.Matches(r); });
    QStringList lines{QApplication::translate("Results", "no run matches the filters")};
    if (!subjectFound) {
        lines << QApplication::translate("Results", "the subjects are:");
        for (const QString& title : SubjectTitles(rows))
            lines << QStringLiteral("  ") + title;
    }
    if (!groupFound) {
        lines << QApplication::translate("Results", "the groups are:");
        for (const QString& group : GroupNames(rows))
            lines << QStringLiteral("  ") + group;
    }
    return lines.join(QLatin1Char('\n'));
}

// Sorts in place and stably, so runs that compare equal keep the order in which they were loaded;
// None leaves the rows untouched.
void SortRows(std::vector<ResultRow>& rows, Options::SortBy sort) {
    // Names are compared by the rules of the locale and without regard to case, not by character
    // codes.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto byName = [&](const ResultRow& a, const ResultRow& b) { return collator.compare(a.Name, b.Name) < 0; };
    switch (sort) {
    case Options::SortBy::None:
        return;
    case Options::SortBy::Group:
        return std::stable_sort(rows.begin(), rows.end(), [&](const ResultRow& a, const ResultRow& b) {
            // GroupBefore is asked both ways: if neither group comes before the other they rank
            // the same, and the name decides. With 5А and 10А the first call already settles it.
            if (GroupBefore(a.Group, b.Group) || GroupBefore(b.Group, a.Group))
                return GroupBefore(a.Group, b.Group);
            return byName(a, b);
        });
    case Options::SortBy::Name:
        return std::stable_sort(rows.begin(), rows.end(), byName);
    case Options::SortBy::Date:
        return std::stable_sort(rows.begin(), rows.end(),
                                [](const ResultRow& a, const ResultRow& b) { return a.When() < b.When(); });
    case Options::SortBy::Grade:
        return std::stable_sort(rows.begin(), rows.end(),
                                [](const ResultRow& a, const ResultRow& b) { return GradeKey(a) > GradeKey(b); });
    }
}

// The runs the filters choose, with their times of day; fails when none is chosen.
struct Chosen {
    // Kept beside the chosen rows because ReportChoices needs it later, when Items works out the
    // answers chosen.
    ResultSet Set;
    std::vector<ResultRow> Rows;
    // Unreadable lines of all the loaded directories together, whatever the filters chose.
    int BadLines = 0;
};

// The loading shared by Export and Items. Its steps depend on each other: load, mark, filter, read
// times, sort.
Chosen Choose(const Options& o, const QStringList& dirs) {
    Chosen c;
    c.Set = LoadJournalDirectories(dirs);
    for (const QString& db : o.Databases)
        AddMonitorDatabase(c.Set, db);
    // Checked only after all directories and databases have been tried, so one message names the
    // problems of them all. A single problem stops the export instead of leaving out that source.
    if (!c.Set.Problems.isEmpty())
        Fail(c.Set.Problems.join(QStringLiteral("; ")), 1);
    // Marked over all the loaded runs, before the filters cut the list down.
    MarkAttempts(c.Set.Rows);
    c.Rows = Filtered(c.Set.Rows, o.Filter);
    if (c.Rows.empty() && !c.Set.Rows.empty())
        Fail(NothingMatches(c.Set.Rows, o.Filter), 1);
    // Comes after the filter, so it is handed only the chosen rows, and before the sort, because
    // the order by date compares When().
    ReadReportTimes(c.Set, c.Rows);
    SortRows(c.Rows, o.Sort);
    for (const auto& d : c.Set.Directories)
        c.BadLines += static_cast<int>(d.BadLines.size());
    return c;
}

// Called only after the file was written without an error. The message goes to stderr and leaves
// stdout empty.
void Written(const Chosen& c, const QString& out) {
    // The file name is filled in last, so a percent sign and digit within it are not taken for a
    // place to fill.
    QString message = QApplication::translate("Results", "%1 runs written to %2").arg(c.Rows.size()).arg(out);
    if (c.BadLines > 0)
        message += QApplication::translate("Results",
                                           "; %1 journal lines could not be read (see the window's unreadable lines)")
                       .arg(c.BadLines);
    std::fprintf(stderr, "kavro-results: %s\n", message.toLocal8Bit().constData());
}

int Export(const Options& o) {
    // A database does not replace the directory: two paths are needed even with --database.
    if (o.Paths.size() < 2)
        Fail(QApplication::translate("Results", "export wants at least one journal directory and the output file"), 2);
    const QString out = o.Paths.back();
    // Only the part after the last dot counts, in lower case: runs.2024.XLSX is an xlsx file. The
    // check comes before the loading, so a wrong name fails at once. It also catches a forgotten
    // output file, when the last directory would be taken for it.
    const QString suffix = out.section(QLatin1Char('.'), -1).toLower();
    if (suffix != QLatin1String("csv") && suffix != QLatin1String("xlsx") && suffix != QLatin1String("pdf"))
        Fail(QApplication::translate("Results", "unknown export format of %1: the name must end in .csv, .xlsx or .pdf")
                 .arg(out),
             2);
    const Chosen c = Choose(o, o.Paths.mid(0, o.Paths.size() - 1));
    QString error;
    if (suffix == QLatin1String("csv")) {
        // The writers return an error text, and an empty one means success.
        error = WriteBytesWhole(out, RunsCsv(c.Rows));
    } else if (suffix == QLatin1String("xlsx")) {
        error = WriteXlsx(c.Rows, out);
    } else {
        // The title as the runs have it, not as typed; every subject its own chart without one.
        error = WriteClassSheet(c.Rows, Heading(o.Filter),
                                o.Filter.Subject.isEmpty() ? QString() : c.Rows.front().Subject, out);
    }
    if (!error.isEmpty())
        Fail(error, 1);
    Written(c, out);
    return 0;
}

// Takes the same path as Export, but offers no PDF and needs the reports' answers besides the
// rows.
int Items(const Options& o) {
    if (o.Paths.size() < 2)
        Fail(QApplication::translate("Results", "items wants at least one journal directory and the output file"), 2);
    const QString out = o.Paths.back();
    const QString suffix = out.section(QLatin1Char('.'), -1).toLower();
    if (suffix != QLatin1String("csv") && suffix != QLatin1String("xlsx"))
        Fail(QApplication::translate("Results", "unknown format of %1: the name must end in .csv or .xlsx").arg(out),
             2);
    const Chosen c = Choose(o, o.Paths.mid(0, o.Paths.size() - 1));
    // Holds c by reference and looks up a row's answers in the loaded set when a writer asks for
    // them, so c must live until the writing is done.
    const ChoicesOf choices = [&c](const ResultRow& row) { return ReportChoices(c.Set, row); };
    QString error;
    if (suffix == QLatin1String("csv")) {
        error = WriteBytesWhole(out, ItemsCsv(c.Rows, choices));
    } else {
        error = WriteItemsXlsx(c.Rows, choices, out);
    }
    if (!error.isEmpty())
        Fail(error, 1);
    Written(c, out);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Runs before QApplication exists, so these texts need no display. The words are found at each
    // position, even after "--" or as the value of another option, and the first one found wins.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf("%s\n%s", Synopsis, Description);
            return 0;
        }
        if (arg == "--version" || arg == "-v") {
            std::puts("kavro-results " KAVRO_VERSION);
            return 0;
        }
        if (arg == "--man") {
            std::fputs(ManualPageText().toUtf8().constData(), stdout);
            return 0;
        }
    }
    // Read from argv because the platform has to be set before QApplication is constructed, which
    // is when Qt loads it. The two words must stay the same as those Parse accepts. A platform
    // already set in the environment is kept.
    const bool exporting = argc > 1 && (std::string(argv[1]) == "export" || std::string(argv[1]) == "items");
    // An export shows no window: it needs no display.
    if (exporting && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kavro-results"));
    // Must come before Parse, whose error messages are already translated.
    InstallTranslations();

    // Asked of Qt rather than taken from argv, so options that Qt handles itself, such as
    // -platform, have been removed before Parse sees them.
    QStringList args = QApplication::arguments();
    args.removeFirst();
    const Options options = Parse(args);
    // Set up before ConnectShares makes the first connection, and both come before journals are
    // opened in each of the three modes.
    kavro::UseNetworkShares();
    ConnectShares(options);
    if (options.Command == Options::Command::Export)
        return Export(options);
    if (options.Command == Options::Command::Items)
        return Items(options);
    ResultsWindow window;
    // The window gets the paths and databases only; the filters and the sort order apply to export
    // and items.
    window.Open(options.Paths, options.Databases);
    window.show();
    return QApplication::exec();
}
