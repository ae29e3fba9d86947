#pragma once
// A lab's journal directory as the workstations write it, through the program's own journal writers:
// a finished run with its report, an abandoned run with its report (its examinee typed a formula as
// the name, answered question 1 and closed the window on question 2), and a finished run of another
// exam without one.

#include "results/Journals.h"
#include "results/Report.h"
#include "support/ReportRun.h"
#include "util/Paths.h"

#include <gtest/gtest.h>

namespace kavro::test {

inline const QDate Day(2006, 3, 5);
inline const QTime Clock(14, 7, 9);

inline void WriteLab(const QString& dir, const QDate& day = Day) {
    ASSERT_TRUE(EnsureFileExists(JoinPath(dir, QLatin1String(SubjectJournalName))));
    ASSERT_TRUE(EnsureFileExists(JoinPath(dir, QLatin1String(ResultJournalName))));
    Random random(7);
    ReportRun physics;
    physics.settings.WriteReportFile = true;
    JournalWriteOptions options;
    options.Today = day;
    options.Random = &random;
    options.ReportText = [day](const RunContext& context) {
        return BuildReport(context, DesignReportFonts(), QDateTime(day, Clock)).PlainText();
    };
    JournalState state;
    physics.examFile = QStringLiteral("/exams/physics.fkv");
    physics.run->Grade = 3;
    ASSERT_TRUE(WriteJournalEntry(dir, MakeJournalEntry(physics.Context(), options), state, random));

    physics.examinee = {Cp1251Text("ИС-21"), Cp1251Text("=HYPERLINK(\"x\") Сидоров"), ""};
    physics.run->Unfinished = true;
    physics.run->ChosenAnswers[1] = 0; // on screen when the window was closed
    physics.run->ChosenAnswers[2] = 0; // never reached
    physics.run->AnswerTimes[2] = 0;
    ASSERT_TRUE(WriteJournalEntry(dir, MakeJournalEntry(physics.Context(), options), state, random));

    ReportRun algebra;
    algebra.examFile = QStringLiteral("/exams/algebra.fkv");
    algebra.settings.WriteReportFile = false;
    algebra.settings.SubjectTitle = Cp1251Text("Алгебра&<hr>и начала анализа");
    algebra.examinee = {Cp1251Text("ИС-22"), Cp1251Text("Орлова"), ""};
    algebra.run->Grade = 5;
    algebra.run->Percent = 100;
    JournalState other;
    ASSERT_TRUE(WriteJournalEntry(dir, MakeJournalEntry(algebra.Context(), options), other, random));
}

} // namespace kavro::test
