/*
 * Turns the two journals of a directory into subjects, runs and rejected lines, then opens reports
 * to settle the runs that the journal leaves open. File access sits in ReadJournalDirectory and
 * ReadRunReport, while ParseJournals and ParseRunReport work on text alone. Subjects are parsed
 * before results, since each run is joined to its subject by index. Every accepted run is first
 * settled without a report; those with grade 0 and a report present are settled again, which
 * replaces the verdicts and counts of the first pass.
 */
#include "results/JournalDirectory.h"

#include "exam/ExamRun.h"
#include "files/Codec.h"
#include "files/JournalLines.h"
#include "files/Keys.h"
#include "texts/Cp1251.h"
#include "util/FileBackends.h"
#include "util/KavroError.h"
#include "util/Paths.h"
#include "util/ShortDates.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace kavro {

namespace {

// In order: date, group, name, subject number, verdicts, percentage, grade, report file name.
constexpr int ResultFields = 8;
// In order: subject number, exam file, title, question count, grade scale.
constexpr int SubjectFields = 5;
// A reader lets every workstation go on writing; should a share still refuse for a moment, a few quick
// tries are enough for a tool.
constexpr RetryPolicy ReaderRetries{5, 100};

// Splits into at most `N` fields in one pass over the line; answers how many the line has (more than
// N when it has too many). `control`: whether a control character was seen.
template <size_t N> size_t Split(std::string_view line, std::array<std::string_view, N>& fields, bool& control) {
    // Counts separators, so the answer is always at least 1 and fields[0] is always set. Fields a
    // short line lacks keep the value the caller gave them, and fields past N are counted but not
    // stored.
    size_t count = 0;
    size_t start = 0;
    bool seen = false;
    for (size_t i = 0; i < line.size(); ++i) {
        // Unsigned, because Cyrillic letters in Windows-1251 lie above 0x7F and as negative chars
        // would pass for control characters.
        const auto u = static_cast<unsigned char>(line[i]);
        seen |= u < 0x20 || u == 0x7F;
        if (u != '@')
            continue;
        if (count < N)
            fields[count] = line.substr(start, i - start);
        ++count;
        start = i + 1;
    }
    // What follows the last "@" is a field even when empty: "a@" has two.
    if (count < N)
        fields[count] = line.substr(start);
    control = seen;
    return count + 1;
}

// A date as the workstations write it: day/month/year with "/" (the year through the two-digit window).
bool ShortDate(std::string_view text, QDate& date) {
    // The workstations' own "dd/mm/yy" without the general parser: a year of runs has one per line.
    const auto digit = [&](size_t i) { return text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1; };
    // The length is tested first because digit() indexes up to 7 without a check of its own.
    if (text.size() == 8 && text[2] == '/' && text[5] == '/') {
        const int d[6] = {digit(0), digit(1), digit(3), digit(4), digit(6), digit(7)};
        if (std::all_of(std::begin(d), std::end(d), [](int v) { return v >= 0; })) {
            // "05/03/24" gives day 5, month 3 and the expanded year of 24. An impossible date such
            // as 31/02/24 is refused here and does not go on to the general parser.
            date = QDate(ExpandYear(d[4] * 10 + d[5]), d[2] * 10 + d[3], d[0] * 10 + d[1]);
            return date.isValid();
        }
    }
    if (text.size() < 5 || text.size() > 10 || std::count(text.begin(), text.end(), '/') != 2)
        return false;
    // An exception would end the reading of the whole journal, so it becomes a plain refusal of
    // this one line.
    try {
        date = ParseShortDate(text);
    } catch (const KavroError&) {
        return false;
    }
    return date.isValid();
}

// Where the journals' text came from, as read for the lines' reasons.
struct Reader {
    JournalDirectory& out;
    QString file;
    // Copies the line, which is only a view into the journal's text. It returns nothing, so the
    // line callbacks can reject a line and leave in one statement.
    void Bad(int line, LineProblem problem, std::string why, std::string_view text) {
        out.BadLines.push_back({file, line, problem, std::move(why), std::string(text)});
    }
};

// Calls onLine(line, number, ended) for every line; `ended` is false for a last line without a line end.
template <typename OnLine> void ForEachNumberedLine(std::string_view text, OnLine&& onLine) {
    const bool lastEnded = text.empty() || text.back() == '\n' || text.back() == '\r' || text.back() == '\0';
    int number = 0;
    const char* const end = text.data() + text.size();
    ForEachJournalLine(text, [&](std::string_view line) {
        ++number;
        // Only a line that reaches the end of the text can lack its line end. In "a\nb" the first
        // line stops before the end and counts as ended; the second stops at it and does not. The
        // pointer comparison needs the lines to be views into `text`.
        onLine(line, number, lastEnded || line.data() + line.size() != end);
    });
}

void ParseSubjects(JournalDirectory& out, std::string_view text) {
    Reader reader{out, QLatin1String(SubjectJournalName)};
    std::unordered_map<int32_t, int> byNumber;
    int nonEmpty = 0;
    ForEachNumberedLine(text, [&](std::string_view line, int number, bool ended) {
        if (line.find_first_not_of(" \t") == std::string_view::npos)
            return;
        // Lines rejected further down are counted too, so a bad line still takes its place when a
        // later line is numbered by position. Blank lines are not counted here, though they do
        // advance `number`.
        ++nonEmpty;
        std::array<std::string_view, SubjectFields> f;
        bool control = false;
        const size_t count = Split(line, f, control);
        // Comes before the field checks because a line cut inside its last field can have every
        // separator and still look whole, with 10 left of a 100.
        if (!ended)
            return reader.Bad(number, LineProblem::Torn, "no line end: cut short or still being written", line);
        if (count < SubjectFields) {
            int32_t n = 0;
            // A leading number is what tells the start of a subject line from text that never was
            // one.
            if (ParseJournalNumber(f[0], n))
                return reader.Bad(number, LineProblem::Torn, "fewer fields than a subject line has", line);
            return reader.Bad(number, LineProblem::Foreign, "not a subject line", line);
        }
        if (count > SubjectFields)
            return reader.Bad(number, LineProblem::Edited, "more fields than a subject line has", line);
        JournalSubject s;
        int32_t questions = 0;
        if (!ParseJournalNumber(f[3], questions) || questions < 1 || !ParseJournalNumber(f[4], s.GradeScale))
            return reader.Bad(number, LineProblem::Edited, "question count or grade scale is no number", line);
        if (control)
            return reader.Bad(number, LineProblem::Edited, "control characters in a field", line);
        // The workstations number a line whose first field is no number by its place among the lines.
        if (!ParseJournalNumber(f[0], s.Number) || s.Number < 1)
            s.Number = nonEmpty;
        if (byNumber.count(s.Number))
            return reader.Bad(number, LineProblem::Edited,
                              "subject number " + std::to_string(s.Number) + " given twice; the first line counts",
                              line);
        s.QuestionCount = questions;
        s.File = std::string(f[1]);
        s.Title = OneLine(f[2]);
        byNumber.emplace(s.Number, static_cast<int>(out.Subjects.size()));
        out.Subjects.push_back(std::move(s));
    });
}

void ParseResults(JournalDirectory& out, std::string_view text, const std::vector<std::string>& reportFiles) {
    Reader reader{out, QLatin1String(ResultJournalName)};
    std::unordered_map<int32_t, int> subjects;
    // Needs Subjects complete, so ParseSubjects must have run before. Without a subject journal
    // the map is empty and every run gets index -1.
    for (size_t i = 0; i < out.Subjects.size(); ++i)
        subjects.emplace(out.Subjects[i].Number, static_cast<int>(i));
    // Holds views into `reportFiles`, which must not change while the lines are parsed.
    const std::unordered_set<std::string_view> reports(reportFiles.begin(), reportFiles.end());
    out.Runs.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    ForEachNumberedLine(text, [&](std::string_view line, int number, bool ended) {
        if (line.find_first_not_of(" \t") == std::string_view::npos)
            return;
        std::array<std::string_view, ResultFields> f;
        bool control = false;
        const size_t count = Split(line, f, control);
        QDate date;
        const bool dated = ShortDate(f[0], date);
        // An unended line is reported as torn even when its date is missing or cut, since the rest
        // of it may still be on its way.
        if (!ended)
            return reader.Bad(number, LineProblem::Torn, "no line end: cut short or still being written", line);
        if (!dated)
            return reader.Bad(number, LineProblem::Foreign, "no date where a run line starts", line);
        if (count < ResultFields)
            return reader.Bad(number, LineProblem::Torn, "fewer fields than a run line has", line);
        if (count > ResultFields)
            return reader.Bad(number, LineProblem::Edited, "more fields than a run line has", line);
        JournalRun r;
        r.Date = date;
        r.Line = number;
        if (!ParseJournalNumber(f[3], r.SubjectNumber) || r.SubjectNumber < 1)
            return reader.Bad(number, LineProblem::Edited, "the subject is no number", line);
        // At least one verdict is required, so the length of Marks is the run's question count
        // from here on and is never 0.
        if (f[4].empty() || f[4].find_first_not_of("012") != std::string_view::npos)
            return reader.Bad(number, LineProblem::Edited, "verdicts other than 0, 1 and 2", line);
        if (!ParseJournalNumber(f[5], r.Percent) || !ParseJournalNumber(f[6], r.Grade) || r.Grade < 0)
            return reader.Bad(number, LineProblem::Edited, "percentage or grade is no number", line);
        // Grade 0 marks a run that was abandoned or not graded, and both are written with
        // percentage 0.
        if (r.Grade == 0 && r.Percent != 0)
            return reader.Bad(number, LineProblem::Edited, "a percentage without a grade", line);
        if (control)
            return reader.Bad(number, LineProblem::Edited, "control characters in a field", line);
        // A name that leaves report/ was never written by a workstation, and is never opened.
        if (f[7].find_first_of("/\\") != std::string_view::npos || f[7] == "." || f[7] == "..")
            return reader.Bad(number, LineProblem::Edited, "the report file name holds a directory", line);
        r.Group = std::string(f[1]);
        r.Name = std::string(f[2]);
        r.Marks = std::string(f[4]);
        // Relies on Grade and Marks being set already. With no report, a run of grade 0 counts as
        // unfinished until ReadJournalDirectory settles it again.
        SettleRun(r, nullptr);
        r.ReportFile = std::string(f[7]);
        r.ReportPresent = !r.ReportFile.empty() && reports.count(r.ReportFile) > 0;
        const auto subject = subjects.find(r.SubjectNumber);
        // An index, unlike a pointer, stays valid when the JournalDirectory is copied or moved.
        r.Subject = subject == subjects.end() ? -1 : subject->second;
        out.Runs.push_back(std::move(r));
    });
}

std::optional<std::string> ReadShared(const QString& path) {
    if (!FileExists(path))
        return std::nullopt;
    const std::unique_ptr<SharedFile> file = OpenWithRetries(path, ReadShareReadWrite, ReaderRetries);
    if (!file)
        return std::nullopt;
    return file->ReadAll();
}

// "12:05:33", "2:05:33 PM" or "12:05" at the end of a line.
std::optional<QTime> TimeAtEnd(std::string_view line) {
    while (!line.empty() && (line.back() == ' '))
        line.remove_suffix(1);
    // AM and PM are cut off first, along with the blanks before them, so that the last word of
    // what remains is the clock itself.
    int hourShift = 0;
    bool twelveHour = false;
    if (line.size() > 2) {
        const std::string_view suffix = line.substr(line.size() - 2);
        if (suffix == "AM" || suffix == "am" || suffix == "PM" || suffix == "pm") {
            twelveHour = true;
            hourShift = suffix[0] == 'P' || suffix[0] == 'p' ? 12 : 0;
            line.remove_suffix(2);
            while (!line.empty() && line.back() == ' ')
                line.remove_suffix(1);
        }
    }
    const size_t start = line.find_last_of(' ');
    const std::string_view clock = start == std::string_view::npos ? line : line.substr(start + 1);
    std::array<std::string_view, 3> parts;
    size_t count = 0;
    size_t from = 0;
    // Cuts the clock at its colons into at most three parts. A colon after the third part, as in
    // "1:02:03:04", means this is no time.
    while (count < 3) {
        const size_t colon = clock.find(':', from);
        parts[count++] = clock.substr(from, colon == std::string_view::npos ? std::string_view::npos : colon - from);
        if (colon == std::string_view::npos)
            break;
        from = colon + 1;
        if (count == 3)
            return std::nullopt;
    }
    if (count < 2)
        return std::nullopt;
    int32_t h = 0, m = 0, s = 0;
    // The hour may have one digit, but minutes and seconds need two, so "2:05" passes and "2:5"
    // does not.
    if (!ParseJournalNumber(parts[0], h) || parts[1].size() != 2 || !ParseJournalNumber(parts[1], m) ||
        (count == 3 && (parts[2].size() != 2 || !ParseJournalNumber(parts[2], s))))
        return std::nullopt;
    if (twelveHour) {
        if (h < 1 || h > 12)
            return std::nullopt;
        // The remainder makes 12 AM hour 0 and 12 PM hour 12, while 2 PM becomes 14.
        h = h % 12 + hourShift;
    }
    const QTime time(h, m, s);
    return time.isValid() ? std::optional<QTime>(time) : std::nullopt;
}

// "MM:SS" at the end of a line after " -  " (or alone on an abandoned run's line); seconds, or -1.
int DurationAtEnd(std::string_view line, bool alone) {
    while (!line.empty() && line.back() == ' ')
        line.remove_suffix(1);
    const size_t colon = line.rfind(':');
    // Exactly two characters must follow the last colon.
    if (colon == std::string_view::npos || line.size() - colon != 3)
        return -1;
    size_t start = colon;
    while (start > 0 && line[start - 1] >= '0' && line[start - 1] <= '9')
        --start;
    // What stands before the minutes decides. In "12:05:33" the digits found are "05" with a colon
    // before them, so a clock time is never taken for a duration. The test start < 4 keeps the
    // subtraction from wrapping below zero.
    if (alone ? start != 0 : (start < 4 || line.substr(start - 4, 4) != " -  "))
        return -1;
    int32_t minutes = 0, seconds = 0;
    // The limit on minutes keeps minutes * 60 + 59 within an int. "02:15" gives 135.
    if (!ParseJournalNumber(line.substr(start, colon - start), minutes) ||
        !ParseJournalNumber(line.substr(colon + 1), seconds) || seconds > 59 ||
        minutes > (std::numeric_limits<int>::max() - 59) / 60)
        return -1;
    return minutes * 60 + seconds;
}

// "<label> № N" heading a question's block: its 0-based number, or -1.
int QuestionHeading(std::string_view line) {
    while (!line.empty() && line.back() == ' ')
        line.remove_suffix(1);
    // The last such mark counts, so the label may hold one itself. The offset of 3 skips the
    // blank, the sign and the blank after it.
    const size_t mark = line.rfind(" \xB9 ");
    int32_t number = 0;
    if (mark == std::string_view::npos || !ParseJournalNumber(line.substr(mark + 3), number) || number < 1)
        return -1;
    return number - 1;
}

// A whole report lists each answer of a question as "k. [+][*] text", the star on the one chosen,
// the exam file's answers in their own order and don't know last.
std::vector<int> ChosenAnswers(const std::vector<std::string_view>& lines, int questionCount) {
    // Each entry starts at -1, becomes 0 when the question's heading is found, and takes the
    // answer's number at a starred line.
    std::vector<int> chosen(static_cast<size_t>(questionCount), -1);
    int question = -1;
    for (const std::string_view line : lines) {
        if (const int heading = QuestionHeading(line); heading >= 0) {
            // A heading beyond the run's question count clears the current question, so that the
            // answers below it are not credited to the question before.
            question = heading < questionCount ? heading : -1;
            if (question >= 0)
                chosen[static_cast<size_t>(question)] = 0;
            continue;
        }
        // In "3. [+][*] text" the dot is at 1, the right mark at 4, the star at 7 and the closing
        // bracket at 8, hence at least dot + 8 characters. Lines without a star are passed over.
        const size_t dot = line.find(". [");
        if (question < 0 || dot == std::string_view::npos || dot == 0 || line.size() < dot + 8 ||
            line.substr(dot + 4, 2) != "][" || line.substr(dot + 7, 1) != "]" || line[dot + 6] != '*')
            continue;
        int32_t k = 0;
        if (!ParseJournalNumber(line.substr(0, dot), k) || k < 1)
            continue;
        // Don't know has no right mark of its own: "[ ]".
        chosen[static_cast<size_t>(question)] = line[dot + 3] == ' ' ? DontKnowAnswer : std::min(k, 5);
    }
    return chosen;
}

} // namespace

std::string OneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Near the end substr gives fewer than five characters, which cannot match. The loop's own
        // step adds the fifth to the four skipped here.
        if (text.substr(i, 5) == "&<hr>") {
            out.push_back(' ');
            i += 4;
            continue;
        }
        const auto u = static_cast<unsigned char>(text[i]);
        out.push_back(u < 0x20 || u == 0x7F ? ' ' : text[i]);
    }
    return out;
}

JournalDirectory ParseJournals(const QString& dir, std::optional<std::string_view> subjectText,
                               std::optional<std::string_view> resultText,
                               const std::vector<std::string>& reportFiles) {
    JournalDirectory out;
    out.Dir = dir;
    // These flags tell a journal that was not read from one that was read and is empty.
    out.SubjectJournalRead = subjectText.has_value();
    out.ResultJournalRead = resultText.has_value();
    if (subjectText)
        ParseSubjects(out, *subjectText);
    if (resultText)
        ParseResults(out, *resultText, reportFiles);
    return out;
}

JournalDirectory ReadJournalDirectory(const QString& dir) {
    const QString resultPath = JoinPath(dir, QLatin1String(ResultJournalName));
    const std::optional<std::string> results = ReadShared(resultPath);
    if (!results)
        throw EFOpenError(ToCp1251(resultPath));
    // Read after the result journal, so that a subject already listed when the runs were read is
    // not missed.
    const std::optional<std::string> subjects = ReadShared(JoinPath(dir, QLatin1String(SubjectJournalName)));
    std::vector<std::string> reportFiles;
    const QString reportDir = JoinPath(dir, QLatin1String(ReportDirectoryName));
    for (const QString& name : BackendFor(reportDir).ListFiles(reportDir))
        reportFiles.push_back(ToCp1251(name));
    // The parsers get views into `subjects` and `results` but keep copies of what they store, so
    // the result may outlive both.
    JournalDirectory out = ParseJournals(dir, subjects, *results, reportFiles);
    // Graded finished runs are the most; only the others need their report to be told apart.
    for (JournalRun& run : out.Runs) {
        if (run.Grade != 0 || !run.ReportPresent)
            continue;
        const std::optional<RunReport> report = ReadRunReport(dir, run);
        // An unreadable report is passed as null, which gives the same outcome as the first
        // settling.
        SettleRun(run, report ? &*report : nullptr);
    }
    return out;
}

QString ReportFilePath(const QString& dir, const JournalRun& run) {
    // The name is tested again here because a caller may pass a JournalRun that ParseResults did
    // not make.
    if (run.ReportFile.empty() || run.ReportFile.find_first_of("/\\") != std::string::npos || run.ReportFile == "." ||
        run.ReportFile == "..")
        return {};
    return JoinPath(JoinPath(dir, QLatin1String(ReportDirectoryName)), FromCp1251(run.ReportFile));
}

std::optional<RunReport> ReadRunReport(const QString& dir, const JournalRun& run) {
    const QString path = ReportFilePath(dir, run);
    if (path.isEmpty())
        return std::nullopt;
    const std::optional<std::string> stored = ReadShared(path);
    if (!stored)
        return std::nullopt;
    try {
        // The number of marks serves as the question count, which ParseRunReport needs to tell the
        // shapes of report apart.
        return ParseRunReport(UnscrambleBytes(*stored, ReportFileKey(), {}), static_cast<int>(run.Marks.size()));
    } catch (const KavroError&) {
        return std::nullopt;
    }
}

RunReport ParseRunReport(std::string text, int questionCount) {
    RunReport report;
    std::vector<std::string_view> lines;
    ForEachJournalLine(text, [&](std::string_view line) { lines.push_back(line); });
    // A whole report: the header's "<label> - <date> - <time>" within the first lines, before any
    // duration, and a duration after " -  " on the summary's and each question's lines.
    for (size_t i = 0; i < std::min<size_t>(lines.size(), 12) && !report.TimeOfDay; ++i) {
        const std::string_view line = lines[i];
        const size_t last = line.rfind(" - ");
        // Only a line with two " - " separators can be the header, and what follows the last one
        // must read as a time. Otherwise the search goes on to the next line.
        if (last != std::string_view::npos && last > 0 && line.rfind(" - ", last - 1) != std::string_view::npos)
            report.TimeOfDay = TimeAtEnd(line.substr(last + 3));
    }
    std::vector<int> durations, alone;
    for (const std::string_view line : lines) {
        if (const int seconds = DurationAtEnd(line, false); seconds >= 0)
            durations.push_back(seconds);
        if (const int seconds = DurationAtEnd(line, true); seconds >= 0)
            alone.push_back(seconds);
    }
    // All conditions must hold: no header time, no duration after a dash, and exactly one bare
    // time per question. With one time too few or too many, the report is not taken as abandoned.
    if (!report.TimeOfDay && durations.empty() && alone.size() == static_cast<size_t>(questionCount) &&
        questionCount > 0) {
        // An abandoned run's report: its answer times alone.
        report.Abandoned = true;
        report.AnswerSeconds = std::move(alone);
    } else if (durations.size() >= static_cast<size_t>(questionCount) && questionCount > 0) {
        // The summary's total times come first, one line per question after them.
        report.AnswerSeconds.assign(durations.end() - questionCount, durations.end());
    }
    if (!report.Abandoned && questionCount > 0)
        report.Chosen = ChosenAnswers(lines, questionCount);
    // Moved only now, because `lines` holds views into `text` and moving a short string would
    // leave them dangling.
    report.Text = std::move(text);
    return report;
}

void CountVerdicts(JournalRun& run, int wrongAmongUnknown) {
    run.Right = run.Wrong = run.DontKnow = 0;
    // Reads Verdicts when there are any and Marks otherwise, so Verdicts must be final before this
    // is called.
    const std::string& answers = run.Answers();
    for (const char verdict : answers) {
        run.Right += verdict == '1';
        run.Wrong += verdict == '0';
        run.DontKnow += verdict == '2';
    }
    run.Wrong += wrongAmongUnknown;
    run.NotAnswered = static_cast<int>(answers.size()) - run.Right - run.Wrong - run.DontKnow;
}

void SettleRun(JournalRun& run, const RunReport* report) {
    // Cleared first because a run may be settled twice, and a finished run must be left with its
    // Marks as the answers.
    run.Verdicts.clear();
    // A whole report has its header's time; a report of neither shape settles nothing.
    const bool whole = report && !report->Abandoned && report->TimeOfDay;
    run.Finished = run.Grade != 0 || whole;
    if (whole)
        run.TimeOfDay = report->TimeOfDay;
    if (run.Finished)
        return CountVerdicts(run, 0);
    run.Verdicts = run.Marks;
    // Times are used only when there is one for each mark, since both are indexed by question
    // below.
    const bool timed = report && report->AnswerSeconds.size() == run.Marks.size();
    std::vector<size_t> timedWrong;
    for (size_t q = 0; q < run.Verdicts.size(); ++q) {
        if (run.Verdicts[q] != '0')
            continue;
        if (!timed)
            run.Verdicts[q] = '?';
        else if (report->AnswerSeconds[q] == 0)
            run.Verdicts[q] = '-';
        else
            timedWrong.push_back(q);
    }
    if (timedWrong.size() == 1)
        run.Verdicts[timedWrong.front()] = '-';
    else
        for (const size_t q : timedWrong)
            run.Verdicts[q] = '?';
    // Of several timed zeros exactly one was left unanswered, so all but one count as wrong.
    CountVerdicts(run, timedWrong.size() > 1 ? static_cast<int>(timedWrong.size()) - 1 : 0);
}

} // namespace kavro
