#pragma once
// Reading a journal directory after (or during) a lab: the subject journal joined to the result
// journal, one run per well-formed line. Lines that are cut short, come from elsewhere or were edited
// by hand are kept aside with the reason, never guessed into a run. The files are opened for reading
// while letting others read and write, so a workstation appending a line is never kept waiting.

#include <QDate>
#include <QString>
#include <QTime>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro {

/// One line of the subject journal (texts in Windows-1251, as stored).
struct JournalSubject {
    int32_t Number = 0;
    std::string File;
    std::string Title; ///< with any "&<hr>" line break as a blank
    int QuestionCount = 0;
    int32_t GradeScale = 0;
};

/// One line of the result journal (texts in Windows-1251, as stored).
struct JournalRun {
    // Fields ordered so that a year of runs wastes no padding.
    QDate Date;
    std::optional<QTime> TimeOfDay; ///< from the report, for the runs whose report was read to settle them
    std::string Group;
    std::string Name;
    std::string Marks; ///< one verdict per question as stored: '1' right, '0' wrong, '2' don't know
    /// Marks as the run's answers were: an abandoned run's line writes '0' for a question it never
    /// answered, which is '-' here, or '?' where nothing tells a wrong answer from an unanswered one.
    /// Empty when they are the Marks, as for every finished run (Answers()).
    std::string Verdicts;
    std::string ReportFile; ///< the report's file name in report/; empty when none was named
    int32_t SubjectNumber = 0;
    int Subject = -1; ///< index into JournalDirectory::Subjects; -1 when the subject journal lacks the number
    int Right = 0;
    int Wrong = 0;
    int DontKnow = 0;
    int NotAnswered = 0; ///< the questions neither right, wrong nor don't know
    int32_t Percent = 0;
    int32_t Grade = 0;
    int Line = 0; ///< 1-based line of Journal.fqj
    /// Abandoned runs are written with 0 as percentage and grade, and so are the runs of an exam that
    /// grades nothing: such a run is finished when its report is a whole report (with its header).
    bool Finished = false;
    bool ReportPresent = false;

    const std::string& Answers() const { return Verdicts.empty() ? Marks : Verdicts; }
};

enum class LineProblem {
    Torn,    ///< cut short: fewer fields than a record has, or no line end yet
    Foreign, ///< not a record of this journal at all
    Edited,  ///< shaped like a record, with a field no workstation writes
};

struct BadJournalLine {
    QString File; ///< the journal's file name
    int Line = 0;
    LineProblem Problem = LineProblem::Foreign;
    std::string Why;  ///< in English, for the tools
    std::string Text; ///< as stored
};

struct JournalDirectory {
    QString Dir;
    bool SubjectJournalRead = false; ///< JTema.fqj was there and readable
    bool ResultJournalRead = false;
    std::vector<JournalSubject> Subjects;
    std::vector<JournalRun> Runs;
    std::vector<BadJournalLine> BadLines;

    /// The run's subject, null when the subject journal does not list its number.
    const JournalSubject* SubjectOf(const JournalRun& run) const {
        return run.Subject >= 0 ? &Subjects[static_cast<size_t>(run.Subject)] : nullptr;
    }
};

/// What a run's report file adds: the time of day the report was written and each question's answer
/// time, read from its plain text.
struct RunReport {
    std::string Text;               ///< the plain report (Windows-1251, CR LF)
    bool Abandoned = false;         ///< an abandoned run's report: one answer time per question and nothing else
    std::optional<QTime> TimeOfDay; ///< finished runs only: abandoned runs' reports carry no header
    std::vector<int> AnswerSeconds; ///< by question number; empty when the text does not give one per question
    /// A whole report's chosen answer by question number: the answer's number in the exam file (1 to 5,
    /// S1 to S5), DontKnowAnswer, 0 when none is shown as chosen (its time ran out), -1 when the
    /// report lists no such question. Empty for an abandoned run's report.
    std::vector<int> Chosen;
};

/// Parses the two journals' texts as read from `dir` (nothing: the journal was missing or unreadable).
/// `reportFiles`: the names in report/ (Windows-1251), to tell which runs' reports are there.
JournalDirectory ParseJournals(const QString& dir, std::optional<std::string_view> subjectText,
                               std::optional<std::string_view> resultText,
                               const std::vector<std::string>& reportFiles = {});

/// Reads the journal directory `dir` (local or \\server\share\...), with the reports of the runs written
/// with grade 0 to settle them (SettleRun). Throws EFOpenError when the result journal is missing or
/// cannot be read; a missing subject journal leaves every run without its subject.
JournalDirectory ReadJournalDirectory(const QString& dir);

/// The path of the run's report file; empty when it names none or a name that would leave report/.
QString ReportFilePath(const QString& dir, const JournalRun& run);

/// Reads and unscrambles the run's report file; nothing when it is missing or unreadable.
std::optional<RunReport> ReadRunReport(const QString& dir, const JournalRun& run);

/// The time of day and answer times of a report's plain text, for a run of `questionCount` questions.
RunReport ParseRunReport(std::string text, int questionCount);

/// Settles what the line of a run written with grade 0 leaves open, from its report (null: none):
/// whether it was finished, and which questions an abandoned run answered. In an abandoned run every
/// reached question took time, and the one on screen when it was closed took time without an answer:
/// a '0' without time is unanswered, a lone '0' with time is that last question, and several leave one
/// of them unanswered without telling which. Verdicts, the counts and TimeOfDay follow.
void SettleRun(JournalRun& run, const RunReport* report);

/// Right, wrong, don't know and not answered of `run.Answers()`, with `wrongAmongUnknown` of its '?'
/// counted wrong.
void CountVerdicts(JournalRun& run, int wrongAmongUnknown);

/// The same text, Windows-1251, with "&<hr>" and control characters as blanks: one line in any table.
std::string OneLine(std::string_view text);

} // namespace kavro
