// journal: the runs of a journal directory as text.

#include "Commands.h"
#include "PackTool.h"

#include "files/ExamSource.h"
#include "results/JournalDirectory.h"

#include <cstdio>

namespace kavro::pack {

namespace {

// There is no default case, so a compiler can warn when LineProblem gains a value. The "?" answers
// a value that matches no case.
const char* ProblemName(LineProblem problem) {
    switch (problem) {
    case LineProblem::Torn:
        return "torn";
    case LineProblem::Foreign:
        return "foreign";
    case LineProblem::Edited:
        return "edited";
    }
    return "?";
}

// OneLine works on the Windows-1251 bytes, so it comes before the conversion to UTF-8.
std::string Clean(std::string_view cp1251) {
    return Cp1251ToUtf8(OneLine(cp1251));
}

} // namespace

int RunJournal(const QStringList& args) {
    const Arguments a = ParseArguments(args, {}, 1);
    const JournalDirectory dir = ReadJournalDirectory(a.Positional[0]);
    // The whole table is collected here and written at the end, so an exception on the way prints
    // no partial table.
    std::string out =
        "date\tgroup\tname\tsubject\tverdicts\tright\twrong\tdont_know\tnot_answered\tpercent\tgrade\treport\n";
    for (const JournalRun& run : dir.Runs) {
        // Null when the run's subject is not known; the row then shows the number with a note.
        const JournalSubject* subject = dir.SubjectOf(run);
        out += run.Date.toString(Qt::ISODate).toStdString() + '\t' + Clean(run.Group) + '\t' + Clean(run.Name) + '\t';
        out += std::to_string(run.SubjectNumber) + ' ' +
               (subject ? Clean(subject->Title) : std::string("(not in the subject journal)")) + '\t';
        out += run.Marks + '\t' + std::to_string(run.Right) + '\t' + std::to_string(run.Wrong) + '\t' +
               std::to_string(run.DontKnow) + '\t' + std::to_string(run.NotAnswered) + '\t';
        // Both notes begin with a tab, which leaves the percent column empty and puts the note
        // under grade. The report column thus stays in place.
        if (!run.Finished)
            out += "\tnot finished";
        else if (run.Grade == 0)
            out += "\tnot graded";
        else
            out += std::to_string(run.Percent) + '\t' + std::to_string(run.Grade);
        out += '\t' + (run.ReportFile.empty() ? std::string()
                                              : Clean(run.ReportFile) + (run.ReportPresent ? "" : " (missing)"));
        out += '\n';
    }
    // Remarks follow the table and begin with "#", so a program reading the rows can tell them
    // apart.
    if (!dir.SubjectJournalRead)
        out += "# no subject journal (JTema.fqj): subjects show as their numbers\n";
    for (const BadJournalLine& bad : dir.BadLines)
        out += "# " + bad.File.toStdString() + " line " + std::to_string(bad.Line) + ": " + ProblemName(bad.Problem) +
               " (" + bad.Why + "): " + Clean(bad.Text) + '\n';
    out += "# " + std::to_string(dir.Runs.size()) + " runs, " + std::to_string(dir.BadLines.size()) +
           " lines not read as runs or subjects\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    // Lines that could not be read are listed but do not change the exit code.
    return 0;
}

} // namespace kavro::pack
