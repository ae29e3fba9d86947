#pragma once
// The runs of one or several journal directories (and of a monitor's database) as the results tool
// shows, filters, counts and exports them: texts already in Unicode, one row per run.

#include "results/JournalDirectory.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

namespace kavro::results {

struct ResultRow {
    QString Source; ///< the journal directory or the monitor database
    QDate Date;
    std::optional<QTime> Time; ///< from the report file (or the monitor's clock); unknown until read
    QString Group;
    QString Name;
    int SubjectNumber = 0; ///< 0 for runs of the monitor, which knows only the title
    QString Subject;       ///< the title on one line; "subject N" when the subject journal lacks it
    QString Marks;         ///< '1' right, '0' wrong, '2' don't know, by question number
    int Questions = 0;
    int Right = 0;
    int Wrong = 0;
    int DontKnow = 0;
    bool Finished = false;
    int Percent = 0;
    bool HasPercent = false; ///< finished runs of the journals; the monitor is not told the percentage

    int Grade = 0;
    QString Report;     ///< the report file's name in report/; empty when the run has none there
    int Directory = -1; ///< index into ResultSet::Directories; -1 for the monitor's runs
    int Run = -1;       ///< index into that directory's runs

    /// Date with the time of day when known, in local time.
    QDateTime When() const;
};

struct ResultSet {
    std::vector<JournalDirectory> Directories;
    std::vector<ResultRow> Rows;
    QStringList Problems; ///< directories or databases that could not be read
};

/// Reads every directory (a failure is noted in Problems, the others still load).
ResultSet LoadJournalDirectories(const QStringList& dirs);
/// Adds the runs of a kavro-monitor database, opened read-only. False (with a Problem) when it cannot.
bool AddMonitorDatabase(ResultSet& set, const QString& path);

/// Reads the report files of `rows` for their time of day (a row without report keeps none).
void ReadReportTimes(const ResultSet& set, std::vector<ResultRow>& rows);

/// What the table and the exports show.
struct ResultFilter {
    QString Subject; ///< the subject's title, exactly; empty: all
    QString Group;   ///< exactly; empty: all
    QString Name;    ///< part of the name, any case; empty: all
    QDate From, To;  ///< inclusive; invalid: open
    enum class State { Any, Finished, NotFinished } Finished = State::Any;

    bool Matches(const ResultRow& row) const;
};

/// The filtered rows, in the set's order.
std::vector<ResultRow> Filtered(const std::vector<ResultRow>& rows, const ResultFilter& filter);

/// The "not finished" text, or the grade.
QString GradeText(const ResultRow& row);

/// Runs per grade (key 0: not finished).
std::map<int, int> GradeCounts(const std::vector<const ResultRow*>& rows);

/// Right, wrong and don't-know answers of each question of one subject.
struct QuestionFigures {
    int Right = 0;
    int Wrong = 0;
    int DontKnow = 0;
};
/// The subject the per-question figures are about: the filter's, else the one most rows have.
QString ChartSubject(const std::vector<const ResultRow*>& rows, const QString& chosen);
std::vector<QuestionFigures> PerQuestion(const std::vector<const ResultRow*>& rows, const QString& subject);

struct GroupFigures {
    QString Group;
    int Runs = 0;
    int Finished = 0;
    double MeanPercent = 0; ///< over the runs whose percentage is known
    std::map<int, int> Grades;
};
std::vector<GroupFigures> PerGroup(const std::vector<const ResultRow*>& rows);

/// Pointers to every row of `rows`.
std::vector<const ResultRow*> Pointers(const std::vector<ResultRow>& rows);

/// The columns of the table and of the exports, in the language of the program.
QStringList ColumnTitles();

/// "Torn", "Foreign", "Edited" in the language of the program.
QString ProblemText(LineProblem problem);

} // namespace kavro::results
