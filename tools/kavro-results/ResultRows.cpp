/*
 * Turns journal directories and monitor databases into one list of rows, then filters, counts and
 * labels those rows. LoadJournalDirectories builds the ResultSet and AddMonitorDatabase appends to
 * it. A journal row keeps indexes into ResultSet::Directories and into that directory's runs,
 * which ReadReportTimes follows to the report file, so a row is of use only with the set it came
 * from. Monitor rows keep Directory at -1, and the functions that need a journal skip them. The
 * counting functions take pointers, so a chosen part of the rows can be counted without copying.
 */
#include "ResultRows.h"

#include "texts/Cp1251.h"
#include "util/KavroError.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <unordered_map>

namespace kavro::results {

namespace {

// The caller passes an empty title cache for each directory, because run.Subject is looked up
// among that directory's own subjects. Time stays unset here; it comes from the report file later.
ResultRow RowOf(const JournalDirectory& dir, int dirIndex, int runIndex,
                std::unordered_map<int, QString>& subjectTitles) {
    const JournalRun& run = dir.Runs[static_cast<size_t>(runIndex)];
    ResultRow row;
    row.Source = dir.Dir;
    row.Date = run.Date;
    row.Group = FromCp1251(run.Group);
    row.Name = FromCp1251(run.Name);
    row.SubjectNumber = run.SubjectNumber;
    auto found = subjectTitles.find(run.Subject);
    if (found == subjectTitles.end()) {
        // Looked up and decoded once per key. A missing subject and a blank title both fall back
        // to the numbered text, so SubjectNumber 7 reads "subject 7".
        const JournalSubject* subject = dir.SubjectOf(run);
        const QString title = subject ? FromCp1251(subject->Title).trimmed() : QString();
        found =
            subjectTitles
                .emplace(run.Subject, title.isEmpty()
                                          ? QCoreApplication::translate("Results", "subject %1").arg(run.SubjectNumber)
                                          : title)
                .first;
    }
    row.Subject = found->second;
    // Latin-1 gives one character per stored mark, so position q in Marks is question q + 1 and
    // the length is the question count.
    row.Marks = QString::fromLatin1(run.Marks.data(), static_cast<qsizetype>(run.Marks.size()));
    row.Questions = static_cast<int>(run.Marks.size());
    row.Right = run.Right;
    row.Wrong = run.Wrong;
    row.DontKnow = run.DontKnow;
    row.Finished = run.Finished;
    row.Percent = run.Percent;
    row.HasPercent = run.Finished;
    row.Grade = run.Grade;
    if (run.ReportPresent)
        row.Report = FromCp1251(run.ReportFile);
    row.Directory = dirIndex;
    row.Run = runIndex;
    return row;
}

} // namespace

QDateTime ResultRow::When() const {
    return Time ? QDateTime(Date, *Time) : QDateTime(Date, QTime(0, 0));
}

// A directory that throws KavroError is not pushed, so the indexes count the readable ones: of A,
// B and C with B unreadable, C gets index 1. Rows follow in a second pass, when their total can be
// reserved.
ResultSet LoadJournalDirectories(const QStringList& dirs) {
    ResultSet set;
    for (const QString& dir : dirs) {
        try {
            set.Directories.push_back(ReadJournalDirectory(dir));
        } catch (const KavroError&) {
            set.Problems.append(
                QCoreApplication::translate("Results", "%1: no readable result journal (Journal.fqj)").arg(dir));
        }
    }
    size_t total = 0;
    for (const JournalDirectory& d : set.Directories)
        total += d.Runs.size();
    set.Rows.reserve(total);
    for (size_t d = 0; d < set.Directories.size(); ++d) {
        std::unordered_map<int, QString> subjectTitles;
        const JournalDirectory& dir = set.Directories[d];
        for (size_t r = 0; r < dir.Runs.size(); ++r)
            set.Rows.push_back(RowOf(dir, static_cast<int>(d), static_cast<int>(r), subjectTitles));
    }
    return set;
}

bool AddMonitorDatabase(ResultSet& set, const QString& path) {
    static int connections = 0;
    // Qt keeps connections by name and replaces one that is added again under the same name, so a
    // running number keeps the calls apart.
    const QString name = QStringLiteral("kavro-results-%1").arg(++connections);
    bool ok = false;
    {
        // db and the query live in this block so that both are gone before removeDatabase; Qt
        // warns when a connection is removed while still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // Read-only: the monitor may be writing it right now.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        if (QFileInfo(path).isFile() && db.open()) {
            QSqlQuery runs(db);
            // The outcome with the highest message id wins. Marks are joined in id order without a
            // separator, so 1, 0, 1, 2 arrive as "1012"; a run without marks gives null, which
            // reads as empty text below.
            ok = runs.exec(QStringLiteral(
                "SELECT r.id, r.group_name, r.name, r.subject, r.question_count, r.started_at, "
                "(SELECT outcome FROM messages o WHERE o.run_id = r.id AND o.outcome IS NOT NULL ORDER BY o.id "
                "DESC LIMIT 1), (SELECT group_concat(mark, '') FROM (SELECT mark FROM messages m WHERE m.run_id = "
                "r.id AND m.mark IS NOT NULL ORDER BY m.id)) FROM runs r ORDER BY r.id"));
            while (ok && runs.next()) {
                ResultRow row;
                row.Source = path;
                const QDateTime started =
                    QDateTime::fromString(runs.value(5).toString(), Qt::ISODateWithMs).toLocalTime();
                row.Date = started.date();
                row.Time = started.time();
                row.Group = runs.value(1).toString();
                row.Name = runs.value(2).toString();
                row.Subject = runs.value(3).toString().simplified();
                // The monitor keeps the marks in the order they were answered, which is not the
                // questions' order: only the counts are the run's.
                const QString marks = runs.value(7).toString();
                // A null question count falls back to the number of marks. A stored count can
                // exceed Right + Wrong + DontKnow, as with 20 questions and 12 answers so far.
                row.Questions = runs.value(4).isNull() ? static_cast<int>(marks.size()) : runs.value(4).toInt();
                row.Right = static_cast<int>(marks.count(QLatin1Char('1')));
                row.DontKnow = static_cast<int>(marks.count(QLatin1Char('2')));
                row.Wrong = static_cast<int>(marks.count(QLatin1Char('0')));
                const QString outcome = runs.value(6).toString();
                bool number = false;
                // toInt gives 0 and clears number for null or other text, so "4" is a finished run
                // with grade 4, while "0" and "-1" end up unfinished with grade 0.
                row.Grade = outcome.toInt(&number);
                row.Finished = number && row.Grade > 0;
                if (!row.Finished)
                    row.Grade = 0;
                set.Rows.push_back(row);
            }
        }
        if (!ok)
            set.Problems.append(
                QCoreApplication::translate("Results", "%1: not a readable kavro-monitor database").arg(path));
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Reads one report file for each row that still needs a time, so the cost grows with the list. The
// rows must stem from this set, as their indexes are used unchecked.
void ReadReportTimes(const ResultSet& set, std::vector<ResultRow>& rows) {
    for (ResultRow& row : rows) {
        if (row.Time || row.Directory < 0 || row.Report.isEmpty())
            continue;
        const JournalDirectory& dir = set.Directories[static_cast<size_t>(row.Directory)];
        const std::optional<RunReport> report = ReadRunReport(dir.Dir, dir.Runs[static_cast<size_t>(row.Run)]);
        if (report)
            row.Time = report->TimeOfDay;
    }
}

bool ResultFilter::Matches(const ResultRow& row) const {
    if (!Subject.isEmpty() && row.Subject != Subject)
        return false;
    if (!Group.isEmpty() && row.Group != Group)
        return false;
    if (From.isValid() && row.Date < From)
        return false;
    if (To.isValid() && row.Date > To)
        return false;
    if (Finished == State::Finished && !row.Finished)
        return false;
    if (Finished == State::NotFinished && row.Finished)
        return false;
    return Name.isEmpty() || row.Name.contains(Name, Qt::CaseInsensitive);
}

std::vector<ResultRow> Filtered(const std::vector<ResultRow>& rows, const ResultFilter& filter) {
    std::vector<ResultRow> out;
    for (const ResultRow& row : rows)
        if (filter.Matches(row))
            out.push_back(row);
    return out;
}

QString GradeText(const ResultRow& row) {
    return row.Finished ? QString::number(row.Grade) : QCoreApplication::translate("Results", "not finished");
}

std::map<int, int> GradeCounts(const std::vector<const ResultRow*>& rows) {
    std::map<int, int> counts;
    for (const ResultRow* row : rows)
        ++counts[row->Finished ? row->Grade : 0];
    return counts;
}

// The map is ordered by title and max_element returns the first of equals, so with Algebra and
// Biology at three runs each the answer is Algebra. No rows give an empty title.
QString ChartSubject(const std::vector<const ResultRow*>& rows, const QString& chosen) {
    if (!chosen.isEmpty())
        return chosen;
    std::map<QString, int> counts;
    for (const ResultRow* row : rows)
        ++counts[row->Subject];
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return most == counts.end() ? QString() : most->first;
}

// The result is as long as the longest Marks of the matching runs, and a shorter run adds nothing
// to later questions. Marks "101" and "12" give question 1 two right, question 2 one wrong and one
// don't-know, question 3 one right.
std::vector<QuestionFigures> PerQuestion(const std::vector<const ResultRow*>& rows, const QString& subject) {
    std::vector<QuestionFigures> figures;
    for (const ResultRow* row : rows) {
        // Monitor rows carry no verdict per question number.
        if (row->Subject != subject || row->Directory < 0)
            continue;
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

// Groups come out in name order, from the map. Runs counts all rows of the group, but the mean is
// over those with a percentage: 80, 65 and an unfinished run give Runs 3 and a mean of 72.5.
std::vector<GroupFigures> PerGroup(const std::vector<const ResultRow*>& rows) {
    std::map<QString, GroupFigures> groups;
    std::map<QString, double> sums;
    std::map<QString, int> counted;
    for (const ResultRow* row : rows) {
        GroupFigures& g = groups[row->Group];
        g.Group = row->Group;
        ++g.Runs;
        ++g.Grades[row->Finished ? row->Grade : 0];
        if (row->Finished)
            ++g.Finished;
        if (row->HasPercent) {
            ++counted[row->Group];
            sums[row->Group] += row->Percent;
        }
    }
    std::vector<GroupFigures> out;
    for (auto& [name, g] : groups) {
        // A group of monitor runs alone has nothing to divide by and gets 0.
        g.MeanPercent = counted[name] > 0 ? sums[name] / counted[name] : 0;
        out.push_back(g);
    }
    return out;
}

// The pointers refer into the caller's vector: keep it alive and unchanged in size while they are
// in use.
std::vector<const ResultRow*> Pointers(const std::vector<ResultRow>& rows) {
    std::vector<const ResultRow*> out;
    out.reserve(rows.size());
    for (const ResultRow& row : rows)
        out.push_back(&row);
    return out;
}

// The order must be that of the Column enum in ResultsModel.h, because the model uses the column
// number as the index into this list.
QStringList ColumnTitles() {
    return {QCoreApplication::translate("Results", "Date and time"),
            QCoreApplication::translate("Results", "Group"),
            QCoreApplication::translate("Results", "Name"),
            QCoreApplication::translate("Results", "Subject"),
            QCoreApplication::translate("Results", "Questions"),
            QCoreApplication::translate("Results", "Right"),
            QCoreApplication::translate("Results", "Wrong"),
            QCoreApplication::translate("Results", "Don't know"),
            QCoreApplication::translate("Results", "Percent"),
            QCoreApplication::translate("Results", "Grade"),
            QCoreApplication::translate("Results", "Report file"),
            QCoreApplication::translate("Results", "Journal directory")};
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
    return {};
}

} // namespace kavro::results
