/*
 * Prepares and writes the journals of an exam through the free functions of the same names,
 * keeping the journal state between the calls, and builds the plain report text. PrepareJournals
 * and WriteJournals each drop the network share afterwards when the settings ask for it.
 */
#include "ui/WorkstationServices.h"

#include "results/Scoring.h"
#include "texts/Cp1251.h"

#include <cmath>
#include <cstdio>

namespace kavro {

namespace {

std::string MinutesSeconds(double days) {
    // Times are fractions of a day: 0.001 is 86.4 seconds, shown as 01:26. Negative times count as
    // zero, and whole hours are dropped.
    const long seconds = std::lround(std::max(0.0, days) * 86400.0) % 3600;
    char text[16];
    std::snprintf(text, sizeof text, "%02ld:%02ld", seconds / 60, seconds % 60);
    return text;
}

} // namespace

std::string RunReportText(const RunContext& context) {
    const ExamSettings& settings = context.settings;
    const ExamRun& run = context.run;
    std::string text =
        settings.SubjectTitle + "\r\n" + context.examinee.group + "\r\n" + context.examinee.name + "\r\n";
    // An unfinished run still lists a time for each question, but neither marks nor result.
    const std::string marks = AnswerMarks(run, settings.LastQuestion);
    for (size_t q = 0; q < marks.size(); ++q) {
        text += std::to_string(q + 1) + ". ";
        if (!run.Unfinished)
            text += std::string(1, marks[q]) + " ";
        text += MinutesSeconds(run.AnswerTimes[q]) + "\r\n";
    }
    if (!run.Unfinished)
        text += std::to_string(run.Percent) + "% " + std::to_string(run.Grade) + "\r\n";
    return text;
}

WorkstationServices::WorkstationServices() : ReportText(RunReportText) {}

void WorkstationServices::PrepareJournals(const ExamSettings& settings) {
    // The qualifier is needed: inside the class the plain name finds this method, not the free
    // function.
    kavro::PrepareJournals(settings, journal);
    if (settings.JournalOnShare && !settings.StayConnected)
        DisconnectNetworkShare(FromCp1251(settings.SharePath));
}

void WorkstationServices::WriteJournals(const RunContext& context) {
    JournalWriteOptions options;
    options.today = Today();
    options.reportText = ReportText;
    kavro::WriteJournals(context, journal, options);
    if (context.settings.KeepJournals && context.settings.JournalOnShare)
        DisconnectNetworkShare(FromCp1251(context.settings.SharePath));
}

} // namespace kavro
