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

/// Where a row's run was read: a journal directory, a monitor's database, or both for one run.
enum class RowOrigin : unsigned char { Journal, Monitor, Both };

struct ResultRow {
    // Fields ordered so that a year of rows wastes no padding.
    QString Source;        ///< the journal directory, or the monitor database of a run only it knows
    QString MonitorSource; ///< the monitor database that also saw the run; empty when none did
    QDate Date;
    std::optional<QTime> Time; ///< the run's end: from the report file (or the monitor's clock); unknown until read
    QString Group;             ///< blanks folded
    QString Name;              ///< blanks folded
    QString Subject;           ///< the title on one line, blanks folded; "subject N" when the subject journal lacks it
    /// By question number: '1' right, '0' wrong, '2' don't know, '-' not answered, '?' wrong or not
    /// answered (an abandoned run whose report cannot tell).
    QString Marks;
    QString Report;        ///< the report file's name in report/; empty when the run has none there
    int SubjectNumber = 0; ///< 0 for runs of the monitor, which knows only the title
    int Questions = 0;
    int Right = 0;
    int Wrong = 0;
    int DontKnow = 0;
    int NotAnswered = 0;
    int Percent = 0;
    int Grade = 0;      ///< 0 for a run not finished, or finished on an exam that grades nothing
    int Directory = -1; ///< index into ResultSet::Directories; -1 for the monitor's runs
    int Run = -1;       ///< index into that directory's runs
    RowOrigin Origin = RowOrigin::Journal;
    bool Finished = false;
    bool InProgress = false; ///< the monitor still hears from it
    bool HasPercent = false; ///< graded runs of the journals; the monitor is not told the percentage
    bool BestAttempt = true; ///< its examinee's best at its subject (MarkAttempts)
    bool LastAttempt = true; ///< its examinee's last at its subject

    /// Date with the time of day when known, in local time.
    QDateTime When() const;
    bool Graded() const { return Finished && Grade > 0; }
};

/// A title, group or name as the filters compare them: blanks folded to one, any case.
QString FoldedText(const QString& text);
/// A name as the name filter compares it: FoldedText with "ё" as "е".
QString FoldedName(const QString& text);

struct ResultSet {
    std::vector<JournalDirectory> Directories;
    std::vector<ResultRow> Rows;
    QStringList Problems; ///< directories or databases that could not be read
};

/// Reads every directory (a failure is noted in Problems, the others still load).
ResultSet LoadJournalDirectories(const QStringList& dirs);
/// Adds the runs of a kavro-monitor database, opened read-only. A run the journals hold too stays one
/// row: the journal's figures, with the monitor's database named and its answers telling which
/// questions an abandoned run answered. False (with a Problem) when it cannot be read. `now`: the
/// moment a run without result that the monitor heard from within ten minutes is still in progress.
bool AddMonitorDatabase(ResultSet& set, const QString& path, const QDateTime& now = QDateTime::currentDateTime());

/// Reads the report files of `rows` for their time of day (a row without report keeps none).
void ReadReportTimes(const ResultSet& set, std::vector<ResultRow>& rows);

/// What the table and the exports show.
struct ResultFilter {
    QString Subject; ///< the subject's title, any case and blanks; empty: all
    QString Group;   ///< the group, any case and blanks; empty: all
    QString Name;    ///< part of the name, any case, "ё" as "е"; empty: all
    QDate From, To;  ///< inclusive; invalid: open
    enum class State { Any, Finished, NotFinished } Finished = State::Any;
    enum class Attempts { All, Best, Last } Attempt = Attempts::All; ///< per examinee and subject

    bool Matches(const ResultRow& row) const;
    /// Whether no field chooses: every row matches.
    bool ChoosesAll() const {
        return Subject.trimmed().isEmpty() && Group.trimmed().isEmpty() && Name.trimmed().isEmpty() &&
               !From.isValid() && !To.isValid() && Finished == State::Any && Attempt == Attempts::All;
    }

private:
    // The texts as the rows are compared with them, made once for a year of rows.
    struct Keys {
        bool Ready = false;
        QString SubjectFrom, GroupFrom, NameFrom;
        QString Subject, Group, Name;
    };
    mutable Keys keys;
    const Keys& Prepared() const;
};

/// The filtered rows, in the set's order.
std::vector<ResultRow> Filtered(const std::vector<ResultRow>& rows, const ResultFilter& filter);

/// The grade, or "in progress", "not finished", "not graded".
QString GradeText(const ResultRow& row);
/// The journal directory, the monitor database, or both.
QString SourceText(const ResultRow& row);

/// The grade, 1 for a finished run without grade, 0 for one not finished.
int GradeKey(const ResultRow& row);
/// Runs per GradeKey.
std::map<int, int> GradeCounts(const std::vector<const ResultRow*>& rows);

/// Right, wrong and don't-know answers of each question of one subject, of the runs that answered it.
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

/// The subjects' titles, one for each title as the filters compare them, in alphabetical order.
QStringList SubjectTitles(const std::vector<ResultRow>& rows);
/// The groups, one for each as the filters compare them, in school order (5А before 10А).
QStringList GroupNames(const std::vector<ResultRow>& rows);
/// Whether group `a` comes before `b` in school order: numbers by value, letters alphabetically.
bool GroupBefore(const QString& a, const QString& b);

/// Pointers to every row of `rows`.
std::vector<const ResultRow*> Pointers(const std::vector<ResultRow>& rows);

/// The columns of the table and of the exports, in the language of the program.
QStringList ColumnTitles();

/// "Torn", "Foreign", "Edited" in the language of the program.
QString ProblemText(LineProblem problem);
/// Why a journal line was not read (BadJournalLine::Why), in the language of the program.
QString WhyText(const std::string& why);

} // namespace kavro::results
