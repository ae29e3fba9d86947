#include "results/Journals.h"

#include "files/Codec.h"
#include "files/JournalLines.h"
#include "files/Keys.h"
#include "files/TextLines.h"
#include "results/RunRecord.h"
#include "results/Scoring.h"
#include "texts/Cp1251.h"
#include "texts/Trim.h"
#include "util/KavroError.h"
#include "util/Paths.h"
#include "util/ProgramValues.h"
#include "util/ShortDates.h"

#include <charconv>

namespace kavro {

namespace {

constexpr size_t MaxJournalText = 255;
constexpr qsizetype MaxReportPath = 255;
// A directory that never frees a name (say, one that refuses new files but shows old ones) must not
// keep the counter running for ever.
constexpr int MaxReportCounter = 100000;

bool IsControl(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

std::string Cut(std::string text, size_t length) {
    if (text.size() > length)
        text.resize(length);
    return text;
}

// The field at `index` of an "@" record, without copying.
std::string_view FieldView(std::string_view line, int index) {
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        const size_t at = line.find('@', start);
        if (at == std::string_view::npos)
            return {};
        start = at + 1;
    }
    const size_t at = line.find('@', start);
    return line.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
}

// What follows the current content so that the next record starts on a line of its own.
std::string LineStart(bool endsWithLineBreak, bool endsWithCr) {
    if (endsWithLineBreak)
        return {};
    return endsWithCr ? "\n" : "\r\n";
}

bool WriteRecord(SharedFile& file, bool endsWithLineBreak, bool endsWithCr, std::string_view text) {
    std::string line = LineStart(endsWithLineBreak, endsWithCr);
    line.reserve(line.size() + text.size() + 2);
    line.append(text);
    line.append("\r\n");
    // One write of the whole line while the file is held: no other workstation can come between its parts.
    return file.Append(line);
}

} // namespace

void PrepareJournals(const ExamSettings& settings, JournalState& state, Random& random) {
    CreateJournals(settings, state);
    RecoverRuns(settings, state, random);
}

void CreateJournals(const ExamSettings& settings, JournalState& state) {
    state.SubjectLookupPending = true;
    const QString& dir = settings.JournalDir;
    EnsureFileExists(JoinPath(dir, QLatin1String(SubjectJournalName)));
    EnsureFileExists(JoinPath(dir, QLatin1String(ResultJournalName)));
    // The administrator's list belongs to the workstation: with journals on a share an empty one there
    // would only be litter.
    EnsureFileExists(JoinPath(Program().ProgramDir, QLatin1String(ExamineeListName)));
}

void RecoverRuns(const ExamSettings& settings, JournalState& state, Random& random,
                 std::vector<JournalEntry>* ownWritten) {
    const QString& dir = settings.JournalDir;
    RemoveStaleTemporaries(
        JoinPath(JoinPath(dir, QLatin1String(ReportDirectoryName)), QLatin1String(InProgressDirectoryName)));
    state.SetAsideRecords.clear();
    RecoverAbandonedRuns(dir, random, &state.SetAsideRecords, ownWritten);
}

std::string JournalField(std::string_view text) {
    std::string field(text);
    for (char& c : field) {
        if (c == '@' || IsControl(c))
            c = ' ';
    }
    return field;
}

std::string RemoveSubstring(std::string_view text, std::string_view part) {
    if (part.empty())
        return std::string(text);
    // Removing the first occurrence and searching again from the start is the same as dropping each
    // occurrence as soon as it is complete in the output: linear instead of quadratic.
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        out.push_back(c);
        if (out.size() >= part.size() && std::string_view(out).substr(out.size() - part.size()) == part)
            out.resize(out.size() - part.size());
    }
    return out;
}

std::string SubjectFileName(const QString& examFile) {
    const std::string path = RemoveSubstring(ToCp1251(examFile), "\r\n");
    const size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return JournalField(Cut(name, MaxJournalText));
}

std::string SubjectTitle(std::string_view title) {
    return JournalField(Cut(std::string(TrimBlanks(title)), MaxJournalText));
}

std::string SubjectRecord(int32_t number, std::string_view fileName, std::string_view title, int questionCount,
                          int32_t gradeScale) {
    std::string record = std::to_string(number);
    record += '@';
    record += JournalField(fileName);
    record += '@';
    record += JournalField(title);
    record += '@';
    record += std::to_string(questionCount);
    record += '@';
    record += std::to_string(gradeScale);
    return record;
}

std::string AnswerMarks(const ExamRun& run, int32_t lastQuestion) {
    const int count = QuestionCount(lastQuestion);
    std::string marks;
    marks.reserve(static_cast<size_t>(count));
    for (int q = 0; q < count; ++q) {
        // Chosen and right are both 0 for a question the run never reached; that is no right answer.
        if (run.Unfinished && run.ChosenAnswers[static_cast<size_t>(q)] == 0)
            marks.push_back('0');
        else
            marks.push_back(AnswerMark(run, q));
    }
    return marks;
}

JournalEntry MakeJournalEntry(const RunContext& context, const JournalWriteOptions& options) {
    const ExamSettings& settings = context.Settings;
    JournalEntry entry;
    entry.SubjectFile = SubjectFileName(context.ExamFile);
    entry.SubjectTitle = SubjectTitle(settings.SubjectTitle);
    entry.QuestionCount = QuestionCount(settings.LastQuestion);
    entry.GradeScale = settings.GradeScale;
    entry.Date = options.Today;
    entry.Group = context.Examinee.Group;
    entry.Name = context.Examinee.Name;
    entry.Marks = AnswerMarks(context.Run, settings.LastQuestion);
    entry.Unfinished = context.Run.Unfinished;
    entry.Percent = context.Run.Percent;
    entry.Grade = context.Run.Grade;
    if (settings.WriteReportFile && options.ReportText) {
        try {
            // The file always holds every answer, whatever the exam shows on screen.
            ExamSettings allAnswers = settings;
            allAnswers.ReportKind = 0;
            const RunContext reportContext{allAnswers,    context.Run,      context.ExamText,
                                           context.Texts, context.ExamFile, context.Examinee};
            entry.ReportText = options.ReportText(reportContext);
            entry.WithReport = true;
        } catch (const KavroError&) {
            entry.WithReport = false;
        }
    }
    return entry;
}

std::string ResultRecord(const JournalEntry& entry, int32_t subjectNumber, std::string_view reportFileName) {
    std::string record = FormatShortDate(entry.Date);
    record += '@';
    record += JournalField(entry.Group);
    record += '@';
    record += JournalField(entry.Name);
    record += '@';
    record += std::to_string(subjectNumber);
    record += '@';
    record += entry.Marks;
    record += '@';
    record += entry.Unfinished ? std::string("0") : std::to_string(entry.Percent);
    record += '@';
    record += entry.Unfinished ? std::string("0") : std::to_string(entry.Grade);
    record += '@';
    record += JournalField(reportFileName);
    return record;
}

std::string ResultRecord(const RunContext& context, int32_t subjectNumber, const QDate& date,
                         std::string_view reportFileName) {
    JournalWriteOptions options;
    options.Today = date;
    return ResultRecord(MakeJournalEntry(context, options), subjectNumber, reportFileName);
}

SubjectLookup LookUpSubject(const QString& path, std::string_view fileName, std::string_view title) {
    SubjectLookup lookup;
    int32_t n = 0;
    lookup.File = OpenWithRetries(path, ReadWriteShareRead);
    if (lookup.File) {
        const std::optional<std::string> content = lookup.File->ReadAll();
        if (!content) {
            // An unreadable journal gives no number and gets nothing added.
            lookup.File.reset();
        } else {
            ForEachJournalLine(*content, [&](std::string_view line) {
                if (lookup.Found || TrimBlanks(line).empty())
                    return;
                ++n;
                const std::string_view lineFile = FieldView(line, 1);
                const std::string_view lineTitle = FieldView(line, 2);
                // An exam without a name or title is not the same subject as every other one without.
                if ((!fileName.empty() && EqualsNoCase(lineFile, fileName)) ||
                    (!title.empty() && EqualsNoCase(lineTitle, title))) {
                    lookup.Found = true;
                    int32_t number = 0;
                    if (ParseJournalNumber(FieldView(line, 0), number) && number >= 1)
                        n = number;
                }
            });
            lookup.EndsWithLineBreak = content->empty() || content->ends_with('\n');
            lookup.EndsWithCr = content->ends_with('\r');
        }
    }
    if (lookup.Found)
        lookup.File.reset();
    else
        ++n;
    lookup.Number = n == 0 ? 1 : n;
    return lookup;
}

std::string ReportNamePart(std::string_view name, int maxLength) {
    std::string part = RemoveSubstring(TrimBlanks(JournalField(name)), ".");
    for (char& c : part) {
        if (IsControl(c) || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos)
            c = '_';
    }
    if (maxLength >= 0 && part.size() > static_cast<size_t>(maxLength))
        part.resize(static_cast<size_t>(maxLength));
    return part;
}

std::string ReportFileName(int32_t subjectNumber, const QDate& date, std::string_view name, int k) {
    const std::string day = FormatShortDate(date);
    std::string digits;
    for (const char c : day) {
        if (c != '/')
            digits.push_back(c);
    }
    return std::to_string(subjectNumber) + "_" + digits + " " + std::string(name) + " " + std::to_string(k) + ".fqr";
}

QString SaveReportFile(const QString& journalDir, int32_t subjectNumber, const QDate& date, std::string_view name,
                       std::string_view text, Random& random) {
    const QString dir = JoinPath(journalDir, QLatin1String(ReportDirectoryName));
    FileBackend& backend = BackendFor(dir);
    // Where a new file takes its name by being created in place (a share), the name claims itself and
    // report/ is made only when the creation finds it missing: each question asked of a server is a round
    // trip, and report/ is there for every run but the first.
    const bool inPlace = !backend.CanRenameOpenFile();
    // Temporary files go to a folder inside report/: report/ may be a disk of its own (a mount, an
    // administrator's symlink), which no file can be renamed into from elsewhere, and PrepareJournals
    // removes those of writers that died without listing every report of the year.
    const QString temporaries = JoinPath(dir, QLatin1String(InProgressDirectoryName));
    if (!inPlace) {
        MakeDirectories(dir);
        MakeDirectories(temporaries);
    }
    // The whole path stays within 255 characters: the examinee's part gives way first (room is kept for
    // a counter of six digits).
    const qsizetype fixed = JoinPath(dir, FromCp1251(ReportFileName(subjectNumber, date, "", 1))).size() + 5;
    const int room = static_cast<int>(std::clamp<qsizetype>(MaxReportPath - fixed, 0, 100));
    const std::string part = ReportNamePart(name, room);
    MemoryStream scrambled;
    ScrambleStream(MemoryStream(std::string(text)), scrambled, ReportFileKey(), random);
    bool madeDirectory = !inPlace;
    for (int k = 1; k <= MaxReportCounter; ++k) {
        const QString path = JoinPath(dir, FromCp1251(ReportFileName(subjectNumber, date, part, k)));
        if (!inPlace && FileExists(path))
            continue;
        NewFile written = WriteNewFile(path, scrambled.Data(), temporaries);
        if (written == NewFile::Failed && !madeDirectory) {
            madeDirectory = true;
            if (MakeDirectories(dir))
                written = WriteNewFile(path, scrambled.Data(), temporaries);
        }
        switch (written) {
        case NewFile::Written:
            return path;
        case NewFile::NameTaken: // another workstation came first: the next counter
            continue;
        case NewFile::Failed:
            throw EFCreateError(ToCp1251(path));
        }
    }
    throw EFCreateError(ToCp1251(dir));
}

bool AppendLineToFile(const QString& path, std::string_view text, OpenMode mode,
                      const std::function<bool(std::int64_t size)>& beforeWrite) {
    // The last bytes are read to find a torn tail, so write access comes with read access; what
    // others may do stays as asked. A missing file is not waited for.
    if (mode.Access == FileAccess::Write)
        mode.Access = FileAccess::ReadWrite;
    const std::unique_ptr<SharedFile> file = OpenWithRetries(path, mode);
    if (!file)
        return false;
    const std::optional<std::string> tail = file->ReadTail(2);
    if (!tail)
        return false;
    if (beforeWrite) {
        const std::int64_t size = file->Size();
        if (size < 0 || !beforeWrite(size))
            return false;
    }
    const bool endsWithLineBreak = tail->empty() || tail->ends_with('\n');
    return WriteRecord(*file, endsWithLineBreak, tail->ends_with('\r'), text);
}

bool WriteJournals(const RunContext& context, JournalState& state, const JournalWriteOptions& options) {
    if (!context.Settings.KeepJournals)
        return true;
    return WriteJournalEntry(context.Settings.JournalDir, MakeJournalEntry(context, options), state,
                             options.Random ? *options.Random : ProgramRandom());
}

bool WriteJournalEntry(const QString& dir, const JournalEntry& entry, JournalState& state, Random& random,
                       const BeforeResultLine& beforeLine) {
    if (state.SubjectLookupPending) {
        SubjectLookup lookup =
            LookUpSubject(JoinPath(dir, QLatin1String(SubjectJournalName)), entry.SubjectFile, entry.SubjectTitle);
        if (!lookup.Found) {
            // A subject journal that is missing, held or unreadable gives no number, and a number that could
            // not be recorded may go to another exam as well: the run is not filed under a guess.
            const std::string record = SubjectRecord(lookup.Number, entry.SubjectFile, entry.SubjectTitle,
                                                     entry.QuestionCount, entry.GradeScale);
            if (!lookup.File || !WriteRecord(*lookup.File, lookup.EndsWithLineBreak, lookup.EndsWithCr, record))
                return false;
        }
        state.SubjectNumber = lookup.Number;
        state.SubjectLookupPending = false;
    }

    state.ReportFilePath.clear();
    state.ReportNotWritten = false;
    const QString written = entry.ReportFile.empty() ? QString()
                                                     : JoinPath(JoinPath(dir, QLatin1String(ReportDirectoryName)),
                                                                FromCp1251(entry.ReportFile));
    if (!written.isEmpty() && FileExists(written)) {
        state.ReportFilePath = written;
    } else if (entry.WithReport) {
        try {
            state.ReportFilePath =
                SaveReportFile(dir, state.SubjectNumber, entry.Date, entry.Name, entry.ReportText, random);
        } catch (const KavroError&) {
            // The result line matters more than the report: it is still written, with no report named.
            state.ReportFilePath.clear();
            state.ReportNotWritten = true;
        }
    }

    const QString journal = JoinPath(dir, QLatin1String(ResultJournalName));
    const QString& report = state.ReportFilePath;
    const QString reportName =
        report.mid(std::max(report.lastIndexOf(QLatin1Char('/')), report.lastIndexOf(QLatin1Char('\\'))) + 1);
    const std::string line = ResultRecord(entry, state.SubjectNumber, ToCp1251(reportName));
    return AppendLineToFile(journal, line, WriteShareRead,
                            [&](std::int64_t journalSize) { return !beforeLine || beforeLine(line, journalSize); });
}

} // namespace kavro
