// Journal text from arbitrary bytes: registration lists and the record helpers keep their invariants.
#include "exam/Registration.h"
#include "results/JournalDirectory.h"
#include "results/Journals.h"
#include "texts/Cp1251.h"

#include "FuzzCheck.h"

#include <cstdlib>
#include <string>
#include <string_view>

using namespace kavro;

using fuzz::Check;

// The same bytes are read as registration lists, as result journals, as a run report and as single
// fields; a failed Check aborts, so the fuzzer keeps the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    size_t lineCount = 0;
    ForEachJournalLine(bytes, [&](std::string_view line) {
        ++lineCount;
        // The explicit length 3 keeps the NUL in the search set; a plain literal would end before
        // it.
        Check(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos);
    });
    for (const bool resultJournal : {true, false}) {
        const RegistrationLines lines = RegistrationLines::FromText(std::string(bytes), resultJournal);
        Check(lines.Count() == lineCount);
        RegistrationList groups;
        LoadRegistrationLists(lines, groups);
        Check(groups.Items().size() == lines.Groups().size());
        // Eight lines at most, because each one fills a names list from the whole set of lines.
        for (size_t i = 0; i < lines.Count() && i < 8; ++i) {
            Check(lines.Group(i).find('@') == std::string_view::npos);
            RegistrationList names;
            FillNamesForGroup(lines, lines.Group(i), names);
            if (!lines.Group(i).empty() && !lines.Name(i).empty())
                Check(names.Contains(lines.Name(i)));
        }
    }
    // The results reader: every line that is not blank is a run, a subject or a line shown as unread.
    size_t filled = 0;
    // Blank here means empty or made only of spaces and tabs.
    ForEachJournalLine(
        bytes, [&](std::string_view line) { filled += line.find_first_not_of(" \t") != std::string_view::npos; });
    const JournalDirectory read = ParseJournals({}, bytes, bytes);
    // The same bytes are passed twice, so three filled lines must give six entries in total.
    Check(read.Subjects.size() + read.Runs.size() + read.BadLines.size() == 2 * filled);
    for (const JournalRun& run : read.Runs) {
        Check(run.ReportFile.find_first_of("/\\") == std::string::npos && run.ReportFile != "..");
        // NotAnswered is tested by itself because a negative value could still make the sum come
        // out right.
        Check(static_cast<size_t>(run.Right + run.Wrong + run.DontKnow + run.NotAnswered) == run.Marks.size() &&
              !run.Marks.empty() && run.Answers().size() == run.Marks.size() && run.NotAnswered >= 0);
        Check(run.Subject < static_cast<int>(read.Subjects.size()) && run.Date.isValid());
        Check(run.Finished == (run.Grade != 0));
    }
    // The input's length picks 0 to 6 questions: 16 bytes give 2.
    const size_t questions = size % 7;
    const RunReport report = ParseRunReport(std::string(bytes), static_cast<int>(questions));
    Check(report.AnswerSeconds.empty() || report.AnswerSeconds.size() == questions);
    // An abandoned run has no time of day, yet still has seconds for every question.
    Check(!report.Abandoned || (!report.TimeOfDay && report.AnswerSeconds.size() == questions));
    const std::string field = JournalField(bytes);
    Check(field.size() == bytes.size() && field.find('@') == std::string::npos);
    const std::string part = ReportNamePart(bytes);
    Check(part.find_first_of("/\\.@") == std::string::npos && part != "..");
    // Joins count too: taking "ab" out of "abaabb" once leaves "ab", which must also go. Empty
    // input is excused because an empty needle is found at 0.
    Check(RemoveSubstring(bytes, bytes.substr(0, 2)).find(bytes.substr(0, 2)) == std::string::npos || bytes.size() < 2);
    return 0;
}
