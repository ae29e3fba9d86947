/*
 * Checks how the subject journal, the result journal and the report files of a lab are joined into
 * one JournalDirectory, and how lines that are no run are told apart. Data goes in by two ways:
 * WriteLab fills a directory that ReadJournalDirectory reads, and ParseJournals takes the
 * journals' text directly. A run without a grade needs its report to settle which questions were
 * answered, so ParseRunReport and SettleRun are also tested by themselves. The remaining tests
 * hold files open to show that readers and writers do not block each other, on the local disk and
 * on a share.
 */
#include "results/JournalDirectory.h"

#include "net/NetworkShares.h"
#include "results/Journals.h"
#include "results/Report.h"
#include "support/JournalLab.h"
#include "support/ReportRun.h"
#include "support/SambaServer.h"
#include "texts/Cp1251.h"
#include "util/KavroError.h"
#include "util/Paths.h"
#include "util/WholeFileWrites.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kavro {
namespace {

using test::Cp1251Text;

using test::Clock;
using test::Day;
using test::WriteLab;

// Shared by the local and the share test, which must read the same lab alike. An ASSERT in here
// leaves only this function; the calling test goes on.
void ExpectLab(const JournalDirectory& lab) {
    ASSERT_TRUE(lab.SubjectJournalRead);
    // The text after << is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(lab.BadLines.empty()) << lab.BadLines.front().Why;
    ASSERT_EQ(lab.Runs.size(), 3u);
    ASSERT_EQ(lab.Subjects.size(), 2u);

    const JournalRun& finished = lab.Runs[0];
    EXPECT_EQ(finished.Date, Day);
    EXPECT_EQ(FromCp1251(finished.Name), QStringLiteral(u"Петров"));
    EXPECT_EQ(FromCp1251(finished.Group), QStringLiteral(u"ИС-21"));
    ASSERT_TRUE(lab.SubjectOf(finished));
    EXPECT_EQ(FromCp1251(lab.SubjectOf(finished)->Title), QStringLiteral(u"Физика"));
    EXPECT_EQ(lab.SubjectOf(finished)->File, "physics.fkv");
    // One verdict per question: 1 is right, 0 wrong and 2 don't know. "102" therefore counts one
    // of each, and one right answer of three gives the 33 percent below.
    EXPECT_EQ(finished.Marks, "102");
    EXPECT_EQ(std::tie(finished.Right, finished.Wrong, finished.DontKnow), std::make_tuple(1, 1, 1));
    EXPECT_TRUE(finished.Finished);
    EXPECT_EQ(std::tie(finished.Percent, finished.Grade), std::make_tuple(33, 3));
    EXPECT_TRUE(finished.ReportPresent);

    const JournalRun& abandoned = lab.Runs[1];
    EXPECT_FALSE(abandoned.Finished);
    EXPECT_EQ(abandoned.Marks, "100");
    // The journal writes 0 both for a wrong answer and for a question never answered. The report
    // decides: question 2 has 65 seconds but is the one the run was left at, question 3 has none,
    // so both become "-".
    EXPECT_EQ(abandoned.Answers(), "1--") << "questions 2 and 3 were never answered";
    EXPECT_EQ(std::tie(abandoned.Right, abandoned.Wrong, abandoned.NotAnswered), std::make_tuple(1, 0, 2));
    EXPECT_EQ(abandoned.SubjectNumber, finished.SubjectNumber);
    EXPECT_TRUE(abandoned.ReportPresent);

    const JournalRun& algebra = lab.Runs[2];
    EXPECT_EQ(algebra.SubjectNumber, 2);
    EXPECT_EQ(FromCp1251(lab.SubjectOf(algebra)->Title), QStringLiteral(u"Алгебра и начала анализа"));
    EXPECT_TRUE(algebra.ReportFile.empty());
    EXPECT_FALSE(algebra.ReportPresent);
    // A run that names no report file gives an empty result, not an exception.
    EXPECT_FALSE(ReadRunReport(lab.Dir, algebra));

    const std::optional<RunReport> report = ReadRunReport(lab.Dir, finished);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->TimeOfDay, Clock);
    EXPECT_EQ(report->AnswerSeconds, (std::vector<int>{12, 65, 3}));
    const std::optional<RunReport> partial = ReadRunReport(lab.Dir, abandoned);
    ASSERT_TRUE(partial);
    EXPECT_FALSE(partial->TimeOfDay) << "an abandoned run's report has no header";
    EXPECT_TRUE(partial->Abandoned);
    // The time spent on question 2 is kept although it was not answered; SettleRun relies on such
    // times to find where a run stopped.
    EXPECT_EQ(partial->AnswerSeconds, (std::vector<int>{12, 65, 0}));
}

TEST(JournalDirectoryTest, JoinsWhatTheWorkstationsWrote) {
    QTemporaryDir dir;
    WriteLab(dir.path());
    ExpectLab(ReadJournalDirectory(dir.path()));
}

TEST(JournalDirectoryTest, ReadsTheTimeOfDayInTheWorkstationsTimeFormats) {
    // A default-constructed QLocale is a copy of the current default, kept so that the tests after
    // this one run under the locale they expect.
    const QLocale saved;
    for (const QLocale& locale :
         {QLocale(QLocale::Russian, QLocale::Russia), QLocale(QLocale::English, QLocale::UnitedStates),
          QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(locale);
        test::ReportRun run;
        // The report is built and parsed under the same default locale, so a time format that the
        // parser does not know shows up as a missing or different TimeOfDay.
        const std::string text = BuildReport(run.Context(), DesignReportFonts(), QDateTime(Day, Clock)).PlainText();
        const RunReport report = ParseRunReport(text, 3);
        EXPECT_EQ(report.TimeOfDay, Clock) << locale.name().toStdString();
        EXPECT_EQ(report.AnswerSeconds, (std::vector<int>{12, 65, 3})) << locale.name().toStdString();
        // Question 1 chose S1 though it was shown second, question 2 the wrong S1, question 3 don't know.
        EXPECT_EQ(report.Chosen, (std::vector<int>{1, 1, DontKnowAnswer})) << locale.name().toStdString();
    }
    QLocale::setDefault(saved);
    EXPECT_TRUE(ParseRunReport("garbage\r\n", 3).AnswerSeconds.empty());
    EXPECT_TRUE(ParseRunReport("00:12\r\n", 3).AnswerSeconds.empty()) << "fewer times than questions";
    // One question is expected and three lines are offered. 180300700 minutes are 10818042000
    // seconds, more than a 32-bit int holds; both long lines are dropped, and the 5 seconds remain
    // as the only time.
    EXPECT_EQ(ParseRunReport("99999999999:12\r\n180300700:12\r\n00:05\r\n", 1).AnswerSeconds, std::vector<int>{5})
        << "a duration past any run's length is no duration";
}

TEST(JournalDirectoryTest, RunsWithoutGradeAreSettledByTheirReport) {
    test::ReportRun whole;
    const std::string wholeReport =
        BuildReport(whole.Context(), DesignReportFonts(), QDateTime(Day, Clock)).PlainText();
    const struct {
        const char* marks;
        int grade;
        std::optional<std::string> report; // nothing: the run has none
        bool finished;
        const char* verdicts;
        int right, wrong, notAnswered;
    } cases[] = {
        {"102", 3, std::nullopt, true, "102", 1, 1, 0},
        {"102", 0, wholeReport, true, "102", 1, 1, 0}, // an exam that grades nothing
        {"10000", 0, "00:12\r\n00:40\r\n00:07\r\n00:00\r\n00:00\r\n", false, "1----", 1, 0, 4},
        {"10000", 0, "00:12\r\n00:40\r\n00:07\r\n00:00\r\n00:00\r\n", false,
         "1?"
         "?--",
         1, 1, 3},
        {"12000", 0, "00:12\r\n00:40\r\n00:07\r\n00:00\r\n00:00\r\n", false, "12---", 1, 0, 3},
        {"1000", 0, std::nullopt, false, "1???", 1, 0, 3},
        {"1000", 0, "damaged", false, "1???", 1, 0, 3},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        JournalRun run;
        run.Marks = c.marks;
        run.Grade = c.grade;
        std::optional<RunReport> report;
        // The number of verdicts is the number of times the report must hold. "damaged" yields
        // none, and the run is then settled just as if it had no report.
        if (c.report)
            report = ParseRunReport(*c.report, static_cast<int>(run.Marks.size()));
        // The third case's question 2 took no time: answered within the second, or never shown.
        if (i == 2)
            report->AnswerSeconds[1] = 0;
        // A null pointer means that there is no report. The run is changed in place, so it is read
        // only after this call.
        SettleRun(run, report ? &*report : nullptr);
        EXPECT_EQ(run.Finished, c.finished) << i;
        EXPECT_EQ(run.Answers(), c.verdicts) << i;
        EXPECT_EQ(std::tie(run.Right, run.Wrong, run.NotAnswered), std::make_tuple(c.right, c.wrong, c.notAnswered))
            << i;
        if (i == 1) {
            EXPECT_EQ(run.TimeOfDay, Clock) << "a finished run's time of day, graded or not";
        }
    }
}

TEST(JournalDirectoryTest, LinesThatAreNoRunAreShownAsSuchNeverGuessed) {
    const std::string subjects = "1@a.fkv@Алгебра@3@5\r\n2@b.fkv@Физика@2@5\r\n";
    // The first field decides first: without a real date the line is Foreign, which includes
    // 31/02/06. A dated line that ends before its last field is Torn. One that has its fields but
    // breaks a rule is Edited, such as 66 percent with grade 0; 0 percent with grade 0 is an
    // ordinary abandoned run.
    const struct {
        const char* label;
        std::string line;
        std::optional<LineProblem> problem; // nothing: read as a run
    } cases[] = {
        {"a run", "05/03/06@10A@Ivanov@1@112@66@4@1_050306 Ivanov 1.fqr", std::nullopt},
        {"an abandoned run", "05/03/06@10A@Ivanov@2@00@0@0@", std::nullopt},
        {"a subject the subject journal lacks", "05/03/06@10A@Ivanov@7@10@50@3@", std::nullopt},
        {"cut after the name", "05/03/06@10A@Ivan", LineProblem::Torn},
        {"cut in the verdicts", "05/03/06@10A@Ivanov@1@11", LineProblem::Torn},
        {"another file's line", "[Setup]", LineProblem::Foreign},
        {"a register entry", "Name0@pw0@G@05/03/06", LineProblem::Foreign},
        {"a name with @ (an old writer)", "05/03/06@10A@a@b@1@112@66@4@", LineProblem::Edited},
        {"a verdict that is no verdict", "05/03/06@10A@Ivanov@1@1x2@66@4@", LineProblem::Edited},
        {"a percentage without a grade", "05/03/06@10A@Ivanov@1@112@66@0@", LineProblem::Edited},
        {"a grade that is no number", "05/03/06@10A@Ivanov@1@112@66@five@", LineProblem::Edited},
        {"a subject that is no number", "05/03/06@10A@Ivanov@x@112@66@4@", LineProblem::Edited},
        {"a report outside report/", "05/03/06@10A@Ivanov@1@112@66@4@../../etc/passwd", LineProblem::Edited},
        {"a date that is none", "31/02/06@10A@Ivanov@1@112@66@4@", LineProblem::Foreign},
    };
    for (const auto& c : cases) {
        // The line under test stands between two good ones, so a reader that loses its place after
        // a bad line would lose "after" or give it a wrong number.
        const std::string results =
            "05/03/06@G@before@1@111@100@5@\r\n" + c.line + "\r\n05/03/06@G@after@1@000@0@2@\r\n";
        const JournalDirectory d = ParseJournals(QStringLiteral("lab"), subjects, results);
        const size_t runs = c.problem ? 2 : 3;
        ASSERT_EQ(d.Runs.size(), runs) << c.label;
        EXPECT_EQ(FromCp1251(d.Runs.front().Name), QStringLiteral("before")) << c.label;
        EXPECT_EQ(FromCp1251(d.Runs.back().Name), QStringLiteral("after")) << c.label << ": the next line is whole";
        // Lines are counted from 1, and bad ones count as well.
        EXPECT_EQ(d.Runs.back().Line, 3) << c.label;
        if (c.problem) {
            ASSERT_EQ(d.BadLines.size(), 1u) << c.label;
            EXPECT_EQ(d.BadLines[0].Problem, *c.problem) << c.label << ": " << d.BadLines[0].Why;
            EXPECT_EQ(d.BadLines[0].Line, 2) << c.label;
            // The bad line is kept byte for byte, without its line end.
            EXPECT_EQ(d.BadLines[0].Text, c.line) << c.label;
        } else {
            EXPECT_TRUE(d.BadLines.empty()) << c.label << ": " << d.BadLines.front().Why;
        }
    }

    // The subject journal above knows numbers 1 and 2 only. The run is still read, and its subject
    // is a null pointer that callers have to expect.
    const JournalDirectory unknown = ParseJournals({}, subjects, "05/03/06@10A@Ivanov@7@10@50@3@\r\n");
    EXPECT_EQ(unknown.SubjectOf(unknown.Runs[0]), nullptr);

    // A line still being written (or cut by a crash with no writer since) is no run yet.
    const JournalDirectory tail = ParseJournals({}, subjects, "05/03/06@G@a@1@1@100@5@\r\n05/03/06@G@b@1@1@100@5@");
    ASSERT_EQ(tail.Runs.size(), 1u);
    ASSERT_EQ(tail.BadLines.size(), 1u);
    EXPECT_EQ(tail.BadLines[0].Problem, LineProblem::Torn);

    // Subject lines: a torn one is no subject; a number given twice keeps the first; a first field
    // that is no number gets the line's place, as the workstations number it.
    const JournalDirectory s =
        ParseJournals({}, "1@a.fkv@A@3@5\r\n2@dyi\r\n1@c.fkv@C@3@5\r\nx@d.fkv@D@2@5\r\n", std::string_view());
    ASSERT_EQ(s.Subjects.size(), 2u);
    EXPECT_EQ(s.Subjects[0].File, "a.fkv");
    EXPECT_EQ(s.Subjects[1].Number, 4);
    ASSERT_EQ(s.BadLines.size(), 2u);
    EXPECT_EQ(s.BadLines[0].Problem, LineProblem::Torn);
    EXPECT_EQ(s.BadLines[1].Problem, LineProblem::Edited);
}

TEST(JournalDirectoryTest, WithoutSubjectJournalRunsKeepTheirNumbersAndWithoutResultJournalNothingReads) {
    QTemporaryDir dir;
    WriteLab(dir.path());
    ASSERT_TRUE(QFile::remove(dir.filePath(QLatin1String(SubjectJournalName))));
    const JournalDirectory lab = ReadJournalDirectory(dir.path());
    // A missing subject journal is no error: the flag tells of it, and the runs keep their numbers
    // without titles.
    EXPECT_FALSE(lab.SubjectJournalRead);
    ASSERT_EQ(lab.Runs.size(), 3u);
    EXPECT_EQ(lab.SubjectOf(lab.Runs[2]), nullptr);
    EXPECT_EQ(lab.Runs[2].SubjectNumber, 2);

    ASSERT_TRUE(QFile::remove(dir.filePath(QLatin1String(ResultJournalName))));
    // Without the result journal there is nothing to show, so this throws, just as a directory
    // that does not exist does.
    EXPECT_THROW(ReadJournalDirectory(dir.path()), EFOpenError);
    EXPECT_THROW(ReadJournalDirectory(dir.filePath(QStringLiteral("missing"))), EFOpenError);
}

TEST(JournalDirectoryTest, ReadingNeverStandsInAWritersWay) {
    QTemporaryDir dir;
    WriteLab(dir.path());
    const QString journal = dir.filePath(QLatin1String(ResultJournalName));
    // One try and no waiting: with retries a clash between reader and writer could pass unnoticed
    // as a short delay.
    ScopedRetryPolicy once{{1, 0}};
    // A workstation holds the journal for its append: the reader still reads.
    {
        auto writer = OpenFile(journal, WriteShareRead);
        ASSERT_TRUE(writer);
        EXPECT_EQ(ReadJournalDirectory(dir.path()).Runs.size(), 3u);
    }
    // A reader holds it: the workstation appends at its first try.
    auto reader = OpenFile(journal, ReadShareReadWrite);
    ASSERT_TRUE(reader);
    // The reader is still open during the append. It was opened to share both reading and writing,
    // and a narrower sharing mode would make this single try fail.
    EXPECT_TRUE(AppendLineToFile(journal, "05/03/06@G@late@1@111@100@5@", WriteShareRead));
    EXPECT_EQ(ReadJournalDirectory(dir.path()).Runs.size(), 4u);
}

TEST(ShareJournalDirectoryTest, ReadsAJournalDirectoryOnAShare) {
    test::SambaServer& server = test::SambaServer::Shared();
    KAVRO_NEED_SAMBA(server);
    ASSERT_EQ(ConnectNetworkShare(server.Unc(), server.User(), server.Password()), 0);
    // Named with the process: the suite's Samba server is every share test's at once.
    const QString results = QStringLiteral("results%1").arg(QCoreApplication::applicationPid());
    // The directory name holds a space and Cyrillic letters, so the share path is tried with more
    // than plain ASCII.
    const QString dir = server.Unc(results + QStringLiteral(u"\\Класс 10"));
    ASSERT_TRUE(MakeDirectories(dir));
    WriteLab(dir);
    ExpectLab(ReadJournalDirectory(dir));
    // A workstation holding the journal on the share does not keep the reader out, nor the reader it.
    const QString journal = JoinPath(dir, QLatin1String(ResultJournalName));
    {
        ScopedRetryPolicy once{{1, 0}};
        auto writer = OpenFile(journal, WriteShareRead);
        ASSERT_TRUE(writer);
        EXPECT_EQ(ReadJournalDirectory(dir).Runs.size(), 3u);
        // The writer has to be gone before the next step, or the append would meet another writer
        // and say nothing about the reader.
        writer.reset();
        auto reader = OpenFile(journal, ReadShareReadWrite);
        ASSERT_TRUE(reader);
        EXPECT_TRUE(AppendLineToFile(journal, "05/03/06@G@late@1@111@100@5@", WriteShareRead));
    }
    EXPECT_EQ(ReadJournalDirectory(dir).Runs.size(), 4u);
    DisconnectNetworkShare(server.Unc());
    // Removed through the server's own disk, which works after the share has been disconnected.
    QDir(server.Local(results)).removeRecursively();
}

} // namespace
} // namespace kavro
