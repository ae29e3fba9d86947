#pragma once
// The journals of a journal directory, shared by every workstation that writes there: the subject
// journal JTema.fqj (a number per exam), the result journal Journal.fqj (a line per run), the examinee
// list JSpisok.fqj (only read), and a scrambled report file per run under report/.
//
// Records are lines of "@"-separated fields ended by CR LF, with no escape. So that an examinee's
// text can never add, shift or split fields, every text field is written through JournalField: "@"
// and control characters (CR, LF, TAB...) become blanks. The lookup compares in that same form.

#include "exam/ExamServices.h"
#include "files/JournalLines.h"
#include "util/FileBackends.h"
#include "util/Random.h"
#include "util/WholeFileWrites.h"

#include <QDate>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kavro {

/// Records of runs going on, and temporary files of the journal writers (RunRecord.h).
inline constexpr char InProgressDirectoryName[] = "inprogress";

/// What the window keeps between runs of one loaded exam.
struct JournalState {
    bool SubjectLookupPending = true; ///< set at every showing; cleared once the exam is found
    int32_t SubjectNumber = 0;
    QString ReportFilePath; ///< report file of the last run written; empty when none
    /// The last run asked for a report file that could not be written (report/ full or refusing): its
    /// line names none, and the supervisor should be told.
    bool ReportNotWritten = false;
    /// In-progress records the last PrepareJournals could not read and moved to inprogress/damaged
    /// (each is found once): the supervisor should be told.
    std::vector<QString> SetAsideRecords;
};

/// Plain text of the run's detailed report (all answers), lines ended by CR LF. The window's report
/// builder plugs in here.
using ReportTextSource = std::function<std::string(const RunContext&)>;

/// What WriteJournals needs besides the run.
struct JournalWriteOptions {
    QDate Today;
    ReportTextSource ReportText;
    kavro::Random* Random = nullptr; ///< variant choice of the report's scrambling; the program's when null
};

/// Creates the subject and result journals and the examinee list in settings.JournalDir when missing
/// (never touching existing ones) and marks the subject for a new lookup. Runs whose program died are
/// recorded as abandoned, and temporary files of writers that died removed (RecoverAbandonedRuns).
void PrepareJournals(const ExamSettings& settings, JournalState& state, Random& random = ProgramRandom());
struct JournalEntry;

/// The first half of PrepareJournals: the journals created, the subject marked for a new lookup.
void CreateJournals(const ExamSettings& settings, JournalState& state);
/// The second half: abandoned runs recorded, dead writers' temporaries removed; unreadable records are
/// named in state.SetAsideRecords. May wait for journals that others hold.
void RecoverRuns(const ExamSettings& settings, JournalState& state, Random& random = ProgramRandom(),
                 std::vector<JournalEntry>* ownWritten = nullptr);

/// A text as one record field: "@" and every control character become a blank.
std::string JournalField(std::string_view text);

/// The text with every occurrence of `part` removed, searching again from the start after each
/// removal (so "aabb" without "ab" is empty). An empty part changes nothing.
std::string RemoveSubstring(std::string_view text, std::string_view part);

/// The exam's file name as the subject journal holds it: no directory, CR LF pairs removed, at most
/// 255 characters, a journal field.
std::string SubjectFileName(const QString& examFile);

/// The title as the subject journal holds it: trimmed, at most 255 characters, a journal field.
std::string SubjectTitle(std::string_view title);

/// The subject journal's line: number@file@title@questions@scale.
std::string SubjectRecord(int32_t number, std::string_view fileName, std::string_view title, int questionCount,
                          int32_t gradeScale);

/// One mark per question, by question number: '1' right, '2' don't-know, '0' wrong. In an abandoned
/// run a question without a recorded answer is '0': it was never answered, so it is not right.
std::string AnswerMarks(const ExamRun& run, int32_t lastQuestion);

/// What a run leaves in the journals, taken from the run at one moment: written at once by
/// WriteJournals, or kept in the in-progress record of a run still going (RunRecord.h).
struct JournalEntry {
    std::string SubjectFile;  ///< SubjectFileName of the exam
    std::string SubjectTitle; ///< SubjectTitle of the exam
    int QuestionCount = 0;
    int32_t GradeScale = 0;
    QDate Date;
    std::string Group; ///< as typed; made a journal field when written
    std::string Name;
    std::string Marks; ///< AnswerMarks
    bool Unfinished = true;
    int32_t Percent = 0;
    int32_t Grade = 0;
    bool WithReport = false; ///< a report file is to be written, holding reportText
    std::string ReportText;
    /// The report file (name only, in report/) already written for this entry: named again, never
    /// written twice.
    std::string ReportFile;
    /// The journal directory the entry is for, when its record lies elsewhere (the workstation's disk);
    /// empty: the directory whose inprogress/ holds the record.
    QString JournalDir;
    /// In a record: the run ended in its program, which told the result servers; a record without it is
    /// of a program that died in the middle of the run.
    bool EndTold = false;
};

/// The entry of the run as it stands, with the report text (all answers) when the exam asks for a
/// report file; a report text that cannot be built leaves the entry without report.
JournalEntry MakeJournalEntry(const RunContext& context, const JournalWriteOptions& options);

/// The result journal's line of the entry (finished, or abandoned with 0 and 0).
std::string ResultRecord(const JournalEntry& entry, int32_t subjectNumber, std::string_view reportFileName);
/// The result journal's line of the run (finished, or abandoned with 0 and 0).
std::string ResultRecord(const RunContext& context, int32_t subjectNumber, const QDate& date,
                         std::string_view reportFileName);

/// A subject lookup; `file` holds the subject journal (others may only read) when the exam is new, so
/// its record can be added before anyone else looks.
struct SubjectLookup {
    int32_t Number = 1;
    bool Found = false;
    std::unique_ptr<SharedFile> File;
    bool EndsWithLineBreak = true; ///< whether the held file's content ends with a line end (or is empty)
    bool EndsWithCr = false;       ///< the content ends with a lone CR
};

/// Looks the exam up by file name or by title (either, without regard to letter case; empty texts never
/// match). Found: the number in the line's field 0, or, when that is no decimal number from 1, the line's place
/// among the non-empty lines. New: the non-empty lines + 1. Missing or not opened: 1, file null.
SubjectLookup LookUpSubject(const QString& path, std::string_view fileName, std::string_view title);

/// The examinee part of a report file name: a journal field, trimmed, without ".", and with every
/// character a file name cannot hold on Windows or Linux (/ \ : * ? " < > | and control characters)
/// replaced by "_"; at most `maxLength` characters.
std::string ReportNamePart(std::string_view name, int maxLength = 100);

/// "<subject>_<ddmmyy> <name part> <k>.fqr"
std::string ReportFileName(int32_t subjectNumber, const QDate& date, std::string_view name, int k);

/// Writes `text` scrambled under the report key to the first free <dir>/report/<name with k = 1, 2...>
/// and answers its path. The file appears with its whole content or not at all (WriteNewFile), so two
/// workstations never share one and a writer that dies leaves no empty report. Its temporary file is
/// written in report/inprogress (on the file system of report/, which may be a disk of its own), where
/// PrepareJournals removes those of writers that died. Throws EFCreateError when no file can be written.
QString SaveReportFile(const QString& journalDir, int32_t subjectNumber, const QDate& date, std::string_view name,
                       std::string_view text, Random& random);

/// Appends `text` and CR LF to an existing file as one write, holding the file (`mode`) throughout; a
/// file left without a final CR LF (a writer that died mid-line) first gets one, so the torn tail
/// never swallows this line. False, writing nothing, when the file cannot be opened.
/// `beforeWrite`, when given, is called with the file's size once it is held, just before the line goes
/// in; false stops the write.
bool AppendLineToFile(const QString& path, std::string_view text, OpenMode mode,
                      const std::function<bool(std::int64_t size)>& beforeWrite = {});

/// Records the run: the subject number (adding a new exam to the subject journal), the report file
/// when the exam asks for it, and the result line when the result journal exists. Never throws:
/// a journal that cannot be written is left as it is and the run goes on. False when the line was not
/// written.
bool WriteJournals(const RunContext& context, JournalState& state, const JournalWriteOptions& options);

/// Called with the result line and the result journal's size once the journal is held, just before the
/// line is appended; false stops the write.
using BeforeResultLine = std::function<bool(std::string_view line, std::int64_t journalSize)>;

/// WriteJournals of an entry into the journals of `journalDir`. False when the result line could not be
/// written (the result journal missing, held through every retry, or the write refused), and, with
/// nothing written, when the subject's number could not be looked up or recorded.
bool WriteJournalEntry(const QString& journalDir, const JournalEntry& entry, JournalState& state, Random& random,
                       const BeforeResultLine& beforeLine = {});

} // namespace kavro
