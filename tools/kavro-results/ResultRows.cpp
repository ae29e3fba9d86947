/*
 * Gathers exam runs from journal directories and from the monitor's SQLite database into one
 * ResultSet, then filters, counts, sorts and words them for display. LoadJournalDirectories comes
 * first, because AddMonitorDatabase pairs the monitor's runs with the journal rows already in the
 * set and appends those that find no partner. Each journal row keeps the positions of its
 * directory and run, through which ReadReportTimes gets back to the report file, so the order of
 * Directories and Runs must not change afterwards. Text is compared in folded form throughout,
 * while the rows keep the spelling they were read with.
 */
#include "ResultRows.h"

#include "texts/Cp1251.h"
#include "util/KavroError.h"

#include <QCollator>
#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdlib>
#include <unordered_map>

namespace kavro::results {

namespace {

// A journal field in Unicode with its blanks folded. Nearly every name and group has none to fold:
// those are told from their bytes (in Windows-1251 the blanks are the space and the no-break space,
// the journals' fields holding no control characters) and spared the copy.
QString OneLineText(const std::string& cp1251) {
    bool blank = true; // at the start, a blank would be leading
    bool fold = false;
    for (const char c : cp1251) {
        const auto u = static_cast<unsigned char>(c);
        const bool space = u == ' ' || u == 0xA0 || u < 0x20;
        // A blank needs folding when it leads, follows another blank, or is anything but a plain
        // space. One such place settles the matter, so the scan stops there.
        if (space && (blank || u != ' ')) {
            fold = true;
            break;
        }
        blank = space;
    }
    const QString text = FromCp1251(cp1251);
    // `blank` still set after the loop means the text ends in a blank. It also starts out set, so
    // the empty text has to be told apart.
    return fold || (blank && !cp1251.empty()) ? text.simplified() : text;
}

// Fills the row in place: a year of rows is not moved once more.
void FillRow(ResultRow& row, const JournalDirectory& dir, int dirIndex, int runIndex,
             std::unordered_map<int, QString>& subjectTitles) {
    const JournalRun& run = dir.Runs[static_cast<size_t>(runIndex)];
    row.Source = dir.Dir;
    row.Date = run.Date;
    row.Time = run.TimeOfDay;
    row.Group = OneLineText(run.Group);
    row.Name = OneLineText(run.Name);
    row.SubjectNumber = run.SubjectNumber;
    // Titles are converted once per subject key. The map serves a single directory, since another
    // journal may use the same key for a different title.
    auto found = subjectTitles.find(run.Subject);
    if (found == subjectTitles.end()) {
        // A run whose subject is not found, or has an empty title, is shown as "subject" with its
        // number, so Subject is not left empty.
        const JournalSubject* subject = dir.SubjectOf(run);
        const QString title = subject ? FromCp1251(subject->Title).simplified() : QString();
        found =
            subjectTitles
                .emplace(run.Subject, title.isEmpty()
                                          ? QCoreApplication::translate("Results", "subject %1").arg(run.SubjectNumber)
                                          : title)
                .first;
    }
    row.Subject = found->second;
    const std::string& answers = run.Answers();
    row.Marks = QString::fromLatin1(answers.data(), static_cast<qsizetype>(answers.size()));
    row.Questions = static_cast<int>(run.Marks.size());
    row.Right = run.Right;
    row.Wrong = run.Wrong;
    row.DontKnow = run.DontKnow;
    row.NotAnswered = run.NotAnswered;
    row.Finished = run.Finished;
    row.Percent = run.Percent;
    row.Grade = run.Grade;
    // Graded() is asked of the row itself, so it must come after the fields above are filled.
    row.HasPercent = row.Graded();
    if (run.ReportPresent)
        row.Report = FromCp1251(run.ReportFile);
    // These positions are the way back from a row, or a copy of it, to the JournalRun; MatchKey
    // pairing, report times and report answers depend on them.
    row.Directory = dirIndex;
    row.Run = runIndex;
}

// A run of the monitor's database, its answers by question number.
struct MonitorRun {
    ResultRow Row;
    QDateTime End; ///< its last message
};

// The key a run of the journals and one of the monitor must share to be one run.
QString MatchKey(const ResultRow& row) {
    // QChar(1) between the parts keeps their borders apart: group "A1" with name "B" cannot give
    // the same key as group "A" with name "1B".
    return row.Date.toString(Qt::ISODate) + QChar(1) + FoldedText(row.Group) + QChar(1) + FoldedText(row.Name) +
           QChar(1) + FoldedText(row.Subject);
}

// The journal's row of the run takes what only the monitor knows: which questions an abandoned run
// answered, and the end's time until its report is read.
void Merge(ResultRow& row, const ResultRow& live, const JournalRun& run, const QString& database) {
    row.Origin = RowOrigin::Both;
    row.MonitorSource = database;
    // The journal's own time wins; the monitor's only fills a gap.
    if (!row.Time)
        row.Time = live.Time;
    // The verdicts of a finished run stand as the journal has them. Mark strings of unequal length
    // cannot be paired question by question, so they are left alone too.
    if (row.Finished || live.Marks.size() != row.Marks.size())
        return;
    // Works on a copy, so the run kept in the set's directory stays as it was read.
    JournalRun settled = run;
    settled.Verdicts = run.Answers();
    // The monitor decides only whether an open question was answered; the verdict comes from the
    // journal's Marks. With answers "1--", the monitor's "10-" and Marks "101", the first stays 1,
    // the second becomes 0 and the third stays open: "10-".
    for (size_t q = 0; q < settled.Verdicts.size(); ++q)
        if (settled.Verdicts[q] == '-' || settled.Verdicts[q] == '?')
            settled.Verdicts[q] = live.Marks[static_cast<qsizetype>(q)] == QLatin1Char('-') ? '-' : settled.Marks[q];
    CountVerdicts(settled, 0);
    // Marks and the four counts are all taken from `settled`, so they change together.
    row.Marks = QString::fromLatin1(settled.Verdicts.data(), static_cast<qsizetype>(settled.Verdicts.size()));
    row.Right = settled.Right;
    row.Wrong = settled.Wrong;
    row.DontKnow = settled.DontKnow;
    row.NotAnswered = settled.NotAnswered;
}

// The question an ANSWER names: "ANSWER" N "@" question "@" position "@" mark "@".
int AnsweredQuestion(const QByteArray& raw) {
    // "ANSWER3@7@2@1@" splits into "ANSWER3", "7", "2", "1" and an empty field, which gives 7.
    // Without a second field, or with one that is no number, the result is -1, which the caller
    // drops.
    const QList<QByteArray> fields = raw.split('@');
    bool ok = false;
    const int question = fields.size() > 1 ? fields[1].toInt(&ok) : -1;
    return ok ? question : -1;
}

// Works in three steps: the runs themselves, then the marks of their answers, then the counts from
// those marks. `ok` turns false when either query fails, and the list returned is then not to be
// used, as its answers may be missing.
std::vector<MonitorRun> ReadMonitorRuns(QSqlDatabase& db, const QString& path, const QDateTime& now, bool& ok) {
    std::vector<MonitorRun> out;
    std::unordered_map<qint64, size_t> byId;
    QSqlQuery runs(db);
    // Columns by name: a newer monitor may keep more of them, or more tables.
    ok = runs.exec(QStringLiteral(
        "SELECT r.id, r.group_name, r.name, r.subject, r.question_count, r.started_at, c.closed_at, "
        "(SELECT outcome FROM messages o WHERE o.run_id = r.id AND o.outcome IS NOT NULL ORDER BY o.id DESC LIMIT 1), "
        "(SELECT MAX(received_at) FROM messages l WHERE l.run_id = r.id) "
        "FROM runs r LEFT JOIN connections c ON c.id = r.connection_id ORDER BY r.id"));
    while (ok && runs.next()) {
        MonitorRun m;
        ResultRow& row = m.Row;
        row.Origin = RowOrigin::Monitor;
        row.Source = path;
        const QDateTime started = QDateTime::fromString(runs.value(5).toString(), Qt::ISODateWithMs);
        const QDateTime last = QDateTime::fromString(runs.value(8).toString(), Qt::ISODateWithMs);
        // A run without a valid last message ends at its start. The change to local time comes
        // before date() and time() are taken, because near midnight the local date, which MatchKey
        // compares, can differ from the stored one.
        m.End = (last.isValid() ? last : started).toLocalTime();
        row.Date = m.End.date();
        row.Time = m.End.time();
        row.Group = runs.value(1).toString().simplified();
        row.Name = runs.value(2).toString().simplified();
        // The line-break mark in a title becomes a space, so that the title can equal the one-line
        // title of the journal row.
        row.Subject = runs.value(3).toString().replace(QLatin1String("&<hr>"), QLatin1String(" ")).simplified();
        row.Questions = runs.value(4).isNull() ? 0 : std::max(0, runs.value(4).toInt());
        const QString outcome = runs.value(7).toString();
        bool number = false;
        // An outcome that reads as a number is the grade and means the run was finished. Other
        // text, or no outcome, leaves the run unfinished with grade 0.
        row.Grade = outcome.toInt(&number);
        row.Finished = number;
        if (!number)
            row.Grade = 0;
        // The monitor marks a silent run interrupted after ten minutes; until then it may still answer.
        row.InProgress = runs.value(7).isNull() && runs.value(6).isNull() && m.End.secsTo(now) <= 10 * 60;
        // Holds positions instead of pointers, since `out` may move its elements as it grows.
        byId.emplace(runs.value(0).toLongLong(), out.size());
        out.push_back(std::move(m));
    }
    if (!ok)
        return out;
    QSqlQuery answers(db);
    ok = answers.exec(QStringLiteral(
        "SELECT run_id, raw, mark FROM messages WHERE run_id IS NOT NULL AND mark IS NOT NULL ORDER BY id"));
    std::unordered_map<qint64, std::map<int, QChar>> marks;
    while (ok && answers.next()) {
        const QString mark = answers.value(2).toString();
        const int question = AnsweredQuestion(answers.value(1).toByteArray());
        // The highest question number sets the length of Marks below, so the upper limit bounds
        // what one message can make the program allocate. Messages come in id order, so a later
        // answer to the same question replaces the earlier one.
        if (question >= 0 && question < 10000 && mark.size() == 1)
            marks[answers.value(0).toLongLong()][question] = mark[0];
    }
    for (auto& [id, byQuestion] : marks) {
        const auto found = byId.find(id);
        if (found == byId.end())
            continue;
        ResultRow& row = out[found->second].Row;
        // Numbers count from 0: an answer to question 11 in a run said to have 10 questions raises
        // the count to 12. Marks then has a place for each entry, as the last key of the map is
        // the highest.
        row.Questions = std::max(row.Questions, byQuestion.rbegin()->first + 1);
        row.Marks = QString(row.Questions, QLatin1Char('-'));
        for (const auto& [q, mark] : byQuestion)
            row.Marks[q] = mark;
    }
    for (MonitorRun& m : out) {
        ResultRow& row = m.Row;
        // Runs without any usable answer were not touched by the loop above; they get a string of
        // '-' as long as their question count.
        if (row.Marks.size() != row.Questions)
            row.Marks = QString(row.Questions, QLatin1Char('-'));
        row.Right = static_cast<int>(row.Marks.count(QLatin1Char('1')));
        row.Wrong = static_cast<int>(row.Marks.count(QLatin1Char('0')));
        row.DontKnow = static_cast<int>(row.Marks.count(QLatin1Char('2')));
        // Whatever is not 1, 0 or 2 ends up here: "1-02-" gives one right, one wrong, one don't
        // know and two not answered.
        row.NotAnswered = row.Questions - row.Right - row.Wrong - row.DontKnow;
    }
    return out;
}

} // namespace

QDateTime ResultRow::When() const {
    // A run of unknown time counts as midnight, so it comes first in its day when moments are
    // compared.
    return Time ? QDateTime(Date, *Time) : QDateTime(Date, QTime(0, 0));
}

ResultSet LoadJournalDirectories(const QStringList& dirs) {
    ResultSet set;
    for (const QString& dir : dirs) {
        try {
            // A directory that cannot be read is reported and skipped, so positions in Directories
            // may differ from those in `dirs`. The rows are filled only after this loop, with the
            // final positions.
            set.Directories.push_back(ReadJournalDirectory(dir));
        } catch (const KavroError&) {
            set.Problems.append(
                QCoreApplication::translate("Results", "%1: no readable result journal (Journal.fqj)").arg(dir));
        }
    }
    size_t total = 0;
    for (const JournalDirectory& d : set.Directories)
        total += d.Runs.size();
    // With the room reserved, emplace_back does not move the rows already filled.
    set.Rows.reserve(total);
    for (size_t d = 0; d < set.Directories.size(); ++d) {
        std::unordered_map<int, QString> subjectTitles;
        const JournalDirectory& dir = set.Directories[d];
        for (size_t r = 0; r < dir.Runs.size(); ++r)
            FillRow(set.Rows.emplace_back(), dir, static_cast<int>(d), static_cast<int>(r), subjectTitles);
    }
    return set;
}

bool AddMonitorDatabase(ResultSet& set, const QString& path, const QDateTime& now) {
    static int connections = 0;
    // Qt keeps connections by name, and adding one under a name in use replaces it; the counter
    // gives each call its own.
    const QString name = QStringLiteral("kavro-results-%1").arg(++connections);
    bool ok = false;
    std::vector<MonitorRun> live;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // Read-only: the monitor may be writing it right now.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        // `ok` stays false when the file is missing or does not open, and turns false when a query
        // fails; one message covers all three.
        if (QFileInfo(path).isFile() && db.open())
            live = ReadMonitorRuns(db, path, now, ok);
        if (!ok)
            set.Problems.append(
                QCoreApplication::translate("Results", "%1: not a readable kavro-monitor database").arg(path));
    }
    // The connection may be removed only when no QSqlDatabase or QSqlQuery uses it any more, which
    // is why `db` lives in the block above.
    QSqlDatabase::removeDatabase(name);
    if (!ok)
        return false;

    // The journals' runs not yet matched, by key, in the order they were written.
    std::unordered_map<QString, std::vector<size_t>> journal;
    // Rows already merged with a database have Origin Both and are not offered again, so a second
    // database cannot claim the same journal run.
    for (size_t i = 0; i < set.Rows.size(); ++i)
        if (set.Rows[i].Origin == RowOrigin::Journal && set.Rows[i].Directory >= 0)
            journal[MatchKey(set.Rows[i])].push_back(i);
    for (MonitorRun& m : live) {
        const auto candidates = journal.find(MatchKey(m.Row));
        bool merged = false;
        // A run still in progress is not paired, even if an earlier run of the same day has its
        // key; it gets a row of its own.
        if (candidates != journal.end() && !m.Row.InProgress) {
            std::vector<size_t>& free = candidates->second;
            // The first journal run that fits is taken. With a journal time of 10:00, a monitor
            // end at 10:14 fits and one at 10:16 does not; without a journal time, the key and the
            // way the run ended must do.
            for (auto it = free.begin(); it != free.end(); ++it) {
                ResultRow& row = set.Rows[*it];
                // One run ends the same way in both, at about the same time when the journal knows it.
                if (row.Finished != m.Row.Finished || (row.Time && std::abs(row.When().secsTo(m.End)) > 15 * 60))
                    continue;
                const JournalDirectory& dir = set.Directories[static_cast<size_t>(row.Directory)];
                Merge(row, m.Row, dir.Runs[static_cast<size_t>(row.Run)], path);
                // Taken off the list so that a second attempt with the same key goes to the next
                // journal run. The erase spoils `it`, so the loop has to end here.
                free.erase(it);
                merged = true;
                break;
            }
        }
        if (!merged)
            set.Rows.push_back(std::move(m.Row));
    }
    return true;
}

// Opens one report file for each row still without a time, so its cost grows with the rows passed.
// They may be copies, but must stem from `set`.
void ReadReportTimes(const ResultSet& set, std::vector<ResultRow>& rows) {
    for (ResultRow& row : rows) {
        if (row.Time || row.Directory < 0 || row.Report.isEmpty())
            continue;
        const JournalDirectory& dir = set.Directories[static_cast<size_t>(row.Directory)];
        const std::optional<RunReport> report = ReadRunReport(dir.Dir, dir.Runs[static_cast<size_t>(row.Run)]);
        // A report that cannot be read leaves the time unknown, and When() goes on giving
        // midnight.
        if (report)
            row.Time = report->TimeOfDay;
    }
}

QString FoldedText(const QString& text) {
    // Trims, makes each stretch of whitespace one space and drops case: "  IS-21   B " becomes
    // "is-21 b".
    return text.simplified().toCaseFolded();
}

QString FoldedName(const QString& text) {
    // Makes the Cyrillic letters io and ie equal, as names are written with either. Case folding
    // comes first and turns the capital io into U+0451, so one replacement is enough.
    return FoldedText(text).replace(QChar(0x0451), QChar(0x0435));
}

const ResultFilter::Keys& ResultFilter::Prepared() const {
    // Each key is made again only when the text it came from has changed, so testing a year of
    // rows folds the filter's texts once. The keys are written from a const method: one filter
    // object belongs to one thread at a time.
    if (!keys.Ready || keys.SubjectFrom != Subject) {
        keys.SubjectFrom = Subject;
        keys.Subject = Subject.simplified();
    }
    if (!keys.Ready || keys.GroupFrom != Group) {
        keys.GroupFrom = Group;
        keys.Group = Group.simplified();
    }
    if (!keys.Ready || keys.NameFrom != Name) {
        keys.NameFrom = Name;
        keys.Name = FoldedName(Name);
    }
    keys.Ready = true;
    return keys;
}

namespace {

// A character as the name filter compares it.
char16_t FoldedChar(QChar c) {
    // Must agree with FoldedName letter by letter, or ContainsFolded would miss names that the
    // folded key describes.
    const char16_t folded = c.toCaseFolded().unicode();
    return folded == 0x0451 ? char16_t(0x0435) : folded;
}

// Whether `text` (its blanks folded), folded as FoldedName, holds `part` (FoldedName already):
// without a folded copy of each of a year of names.
bool ContainsFolded(const QString& text, const QString& part) {
    const qsizetype n = text.size(), m = part.size();
    // The bound keeps start + i inside `text`, and a part longer than the text gives no round at
    // all. An empty part is found at once.
    for (qsizetype start = 0; start + m <= n; ++start) {
        qsizetype i = 0;
        while (i < m && FoldedChar(text[start + i]) == part[i].unicode())
            ++i;
        if (i == m)
            return true;
    }
    return false;
}

} // namespace

bool ResultFilter::Matches(const ResultRow& row) const {
    // The rows' titles and groups have their blanks folded already: any case is all that is left.
    const Keys& k = Prepared();
    if (!k.Subject.isEmpty() && row.Subject.compare(k.Subject, Qt::CaseInsensitive) != 0)
        return false;
    if (!k.Group.isEmpty() && row.Group.compare(k.Group, Qt::CaseInsensitive) != 0)
        return false;
    // Both dates are included, and an invalid one leaves that side open.
    if (From.isValid() && row.Date < From)
        return false;
    if (To.isValid() && row.Date > To)
        return false;
    if (Finished == State::Finished && !row.Finished)
        return false;
    if (Finished == State::NotFinished && row.Finished)
        return false;
    // Relies on MarkAttempts having run over the rows; until then the flags say nothing about
    // attempts.
    if ((Attempt == Attempts::Best && !row.BestAttempt) || (Attempt == Attempts::Last && !row.LastAttempt))
        return false;
    // The search through the name comes last, after the cheaper tests have sent most mismatches
    // away.
    return k.Name.isEmpty() || ContainsFolded(row.Name, k.Name);
}

std::vector<ResultRow> Filtered(const std::vector<ResultRow>& rows, const ResultFilter& filter) {
    std::vector<ResultRow> out;
    for (const ResultRow& row : rows)
        if (filter.Matches(row))
            out.push_back(row);
    return out;
}

QString GradeText(const ResultRow& row) {
    // Asked before Finished, because a run in progress is not finished either and would be worded
    // as abandoned.
    if (row.InProgress)
        return QCoreApplication::translate("Results", "in progress");
    if (!row.Finished)
        return QCoreApplication::translate("Results", "not finished");
    return row.Grade > 0 ? QString::number(row.Grade) : QCoreApplication::translate("Results", "not graded");
}

QString SourceText(const ResultRow& row) {
    return row.Origin == RowOrigin::Both ? row.Source + QStringLiteral(" + ") + row.MonitorSource : row.Source;
}

int GradeKey(const ResultRow& row) {
    // Puts all outcomes in one number: the grade itself, 1 for finished without a grade, 0 for not
    // finished. Grades therefore have to start at 2 to stay distinct.
    return row.Graded() ? row.Grade : row.Finished ? 1 : 0;
}

std::map<int, int> GradeCounts(const std::vector<const ResultRow*>& rows) {
    std::map<int, int> counts;
    for (const ResultRow* row : rows)
        ++counts[GradeKey(*row)];
    return counts;
}

QString ChartSubject(const std::vector<const ResultRow*>& rows, const QString& chosen) {
    if (!chosen.isEmpty())
        return chosen;
    std::unordered_map<QString, int> counts;
    for (const ResultRow* row : rows)
        ++counts[row->Subject];
    // Of equal counts the first title in text order, so that the choice is the same every time.
    const auto most = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
        // For max_element a title later in the text order counts as smaller. With "Maths" and
        // "Physics" at 5 runs each, "Maths" is chosen; the map's own order is not fixed and could
        // not settle it.
        return a.second != b.second ? a.second < b.second : b.first < a.first;
    });
    return most == counts.end() ? QString() : most->first;
}

std::vector<QuestionFigures> PerQuestion(const std::vector<const ResultRow*>& rows, const QString& subject) {
    std::vector<QuestionFigures> figures;
    const QString key = subject.simplified();
    for (const ResultRow* row : rows) {
        // A question a run did not answer says nothing of the question.
        if (row->Subject.compare(key, Qt::CaseInsensitive) != 0)
            continue;
        // Grows to the longest run of the subject. It happens before references into `figures` are
        // taken, since a resize may move the elements.
        if (figures.size() < static_cast<size_t>(row->Marks.size()))
            figures.resize(static_cast<size_t>(row->Marks.size()));
        for (qsizetype q = 0; q < row->Marks.size(); ++q) {
            QuestionFigures& f = figures[static_cast<size_t>(q)];
            const QChar mark = row->Marks[q];
            f.Right += mark == QLatin1Char('1');
            f.Wrong += mark == QLatin1Char('0');
            f.DontKnow += mark == QLatin1Char('2');
        }
    }
    return figures;
}

std::vector<GroupFigures> PerGroup(const std::vector<const ResultRow*>& rows) {
    std::unordered_map<QString, size_t> index;
    std::vector<GroupFigures> out;
    std::vector<double> sums;
    std::vector<int> counted;
    for (const ResultRow* row : rows) {
        // out.size() is the place the group will get if it is new; for a known group emplace
        // changes nothing and `found` gives its old place.
        const auto [found, added] = index.emplace(row->Group, out.size());
        if (added) {
            out.emplace_back().Group = row->Group;
            sums.push_back(0);
            counted.push_back(0);
        }
        const size_t i = found->second;
        // Taken only after a possible emplace_back, which could have moved the elements of `out`.
        GroupFigures& g = out[i];
        ++g.Runs;
        ++g.Grades[GradeKey(*row)];
        if (row->Finished)
            ++g.Finished;
        if (row->HasPercent) {
            ++counted[i];
            sums[i] += row->Percent;
        }
    }
    // Three runs, of which two have 60 and 80 percent and one has none, give a mean of 70. This
    // must precede the sort, since `sums` and `counted` follow the order in which the groups were
    // first met.
    for (size_t i = 0; i < out.size(); ++i)
        out[i].MeanPercent = counted[i] > 0 ? sums[i] / counted[i] : 0;
    std::sort(out.begin(), out.end(),
              [](const GroupFigures& a, const GroupFigures& b) { return GroupBefore(a.Group, b.Group); });
    return out;
}

namespace {

// One for each thread: a collator is not to be shared between threads.
const QCollator& NaturalOrder() {
    static thread_local const QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(true);
        return c;
    }();
    return collator;
}

QStringList Distinct(const std::vector<ResultRow>& rows, QString ResultRow::*field) {
    std::unordered_map<QString, QString> byKey;
    // emplace keeps the first spelling of each folded text and ignores the later ones. The map
    // gives no fixed order, so the callers sort the list.
    for (const ResultRow& row : rows)
        byKey.emplace(FoldedText(row.*field), row.*field);
    QStringList out;
    for (const auto& [key, shown] : byKey)
        out.append(shown);
    return out;
}

} // namespace

// Compares part by part. "IS-9" comes before "IS-10": the parts "IS-" are equal, then 9 < 10,
// where a plain text comparison would put "10" first.
bool GroupBefore(const QString& a, const QString& b) {
    // By runs of digits and of the rest: numbers by value, whatever the collation the locale gives.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitA = a[i].isDigit(), digitB = b[j].isDigit();
        qsizetype endA = i, endB = j;
        // Each part is the longest stretch of digits only or of no digits, so it holds at least
        // one character and the outer loop always moves on.
        while (endA < a.size() && a[endA].isDigit() == digitA)
            ++endA;
        while (endB < b.size() && b[endB].isDigit() == digitB)
            ++endB;
        const QStringView partA = QStringView(a).mid(i, endA - i), partB = QStringView(b).mid(j, endB - j);
        if (digitA && digitB) {
            // Compared by value, so "07" and "7" tie and the parts after them decide.
            const qulonglong x = partA.toULongLong(), y = partB.toULongLong();
            if (x != y)
                return x < y;
        } else if (const int order = NaturalOrder().compare(partA, partB); order != 0) {
            return order < 0;
        }
        i = endA;
        j = endB;
    }
    // At least one text is used up here, so the one with nothing left comes first: "IS-2" before
    // "IS-2b". Texts used up together tie, which sorting needs.
    return a.size() - i < b.size() - j;
}

QStringList SubjectTitles(const std::vector<ResultRow>& rows) {
    QStringList out = Distinct(rows, &ResultRow::Subject);
    std::sort(out.begin(), out.end(),
              [](const QString& a, const QString& b) { return NaturalOrder().compare(a, b) < 0; });
    return out;
}

QStringList GroupNames(const std::vector<ResultRow>& rows) {
    QStringList out = Distinct(rows, &ResultRow::Group);
    std::sort(out.begin(), out.end(), GroupBefore);
    return out;
}

// The pointers hold only as long as `rows` is alive and is not resized or reordered.
std::vector<const ResultRow*> Pointers(const std::vector<ResultRow>& rows) {
    std::vector<const ResultRow*> out;
    out.reserve(rows.size());
    for (const ResultRow& row : rows)
        out.push_back(&row);
    return out;
}

QStringList ColumnTitles() {
    // The place in this list is the column's place, so a title put in the middle shifts all those
    // after it.
    return {
        QCoreApplication::translate("Results", "Date and time"), QCoreApplication::translate("Results", "Group"),
        QCoreApplication::translate("Results", "Name"),          QCoreApplication::translate("Results", "Subject"),
        QCoreApplication::translate("Results", "Questions"),     QCoreApplication::translate("Results", "Right"),
        QCoreApplication::translate("Results", "Wrong"),         QCoreApplication::translate("Results", "Don't know"),
        QCoreApplication::translate("Results", "Not answered"),  QCoreApplication::translate("Results", "Percent"),
        QCoreApplication::translate("Results", "Grade"),         QCoreApplication::translate("Results", "Report file"),
        QCoreApplication::translate("Results", "Read from")};
}

QString WhyText(const std::string& why) {
    // The reasons the journal reader gives, word for word.
    static const char* const reasons[] = {
        QT_TRANSLATE_NOOP("Results", "no line end: cut short or still being written"),
        QT_TRANSLATE_NOOP("Results", "fewer fields than a subject line has"),
        QT_TRANSLATE_NOOP("Results", "not a subject line"),
        QT_TRANSLATE_NOOP("Results", "more fields than a subject line has"),
        QT_TRANSLATE_NOOP("Results", "question count or grade scale is no number"),
        QT_TRANSLATE_NOOP("Results", "control characters in a field"),
        QT_TRANSLATE_NOOP("Results", "no date where a run line starts"),
        QT_TRANSLATE_NOOP("Results", "fewer fields than a run line has"),
        QT_TRANSLATE_NOOP("Results", "more fields than a run line has"),
        QT_TRANSLATE_NOOP("Results", "the subject is no number"),
        QT_TRANSLATE_NOOP("Results", "verdicts other than 0, 1 and 2"),
        QT_TRANSLATE_NOOP("Results", "percentage or grade is no number"),
        QT_TRANSLATE_NOOP("Results", "a percentage without a grade"),
        QT_TRANSLATE_NOOP("Results", "the report file name holds a directory"),
    };
    // Compares the text, not the pointer. A reason worded differently by so much as a letter is
    // not found here and is shown untranslated.
    for (const char* reason : reasons)
        if (why == reason)
            return QCoreApplication::translate("Results", reason);
    // This reason carries a number, so it cannot stand in the table; the digits are captured and
    // put into the translated sentence.
    static const QRegularExpression twice(QStringLiteral("^subject number (\\d+) given twice; the first line counts$"));
    const QRegularExpressionMatch m = twice.match(QString::fromStdString(why));
    if (m.hasMatch())
        return QCoreApplication::translate("Results", "subject number %1 given twice; the first line counts")
            .arg(m.captured(1));
    // An unknown reason is passed on as it came, so the user still sees why the line was refused.
    return QString::fromStdString(why);
}

QString ProblemText(LineProblem problem) {
    switch (problem) {
    case LineProblem::Torn:
        return QCoreApplication::translate("Results", "torn");
    case LineProblem::Foreign:
        return QCoreApplication::translate("Results", "foreign");
    case LineProblem::Edited:
        return QCoreApplication::translate("Results", "edited");
    }
    // Reached only by a value outside the three named ones.
    return {};
}

} // namespace kavro::results
