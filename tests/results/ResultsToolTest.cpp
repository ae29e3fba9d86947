// kavro-results on journal directories written by the program's own writers: the exports read back as
// a spreadsheet program and a PDF reader see them, the command line's filters and failures, and the
// window with its charts at the sizes of a lab's screens.
#include "ClassSheet.h"
#include "Exports.h"
#include "MonitorStore.h"
#include "ResultsWindow.h"

#include "support/JournalLab.h"
#include "texts/Cp1251.h"
#include "util/Paths.h"
#include "util/WholeFileWrites.h"

#include <QBarCategoryAxis>
#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGraphicsTextItem>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace kavro::results {
namespace {

// Two labs a week apart; the second's journals were damaged after the lab.
class ResultsToolTest : public ::testing::Test {
protected:
    // Runs before each test on a fresh fixture, so a test may overwrite or damage its labs without
    // touching another's. The first directory's name has Cyrillic letters and a blank, so every
    // command given that path also passes such a name through the command line.
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        first = root.filePath(QStringLiteral(u"Лаб 1"));
        second = root.filePath(QStringLiteral("lab2"));
        QDir().mkpath(first);
        QDir().mkpath(second);
        test::WriteLab(first, QDate(2006, 3, 5));
        test::WriteLab(second, QDate(2006, 3, 12));
        const QString journal = QDir(second).filePath(QStringLiteral("Journal.fqj"));
        // The journal is read in full before the write starts, as an argument is evaluated before
        // the call. The tail is a section header with its line end and an entry cut off in the
        // middle with none. The window test counts these as two unreadable lines, so a change here
        // must be carried over there.
        WriteWholeFile(journal, ReadWholeFile(journal) + "[Setup]\r\n12/03/06@ИС-21@cut");
    }

    // Files go under the fixture's temporary directory, which is deleted with the fixture; two
    // tests can use the same file name without meeting.
    QString Out(const char* name) const { return root.filePath(QString::fromUtf8(name)); }

    // What a finished child process left: its exit code, or -1 when it crashed, and its standard
    // output and error as one UTF-8 text.
    struct Result {
        int status;
        QString output;
    };
    // Runs a program to its end and hands back its code and text. Time zone and language are fixed
    // here, because the expectations hold a "+05:00" offset and English messages that would
    // otherwise depend on the machine running the tests.
    static Result Run(const QString& program, const QStringList& args) {
        QProcess process;
        // Starting from the inherited environment keeps PATH and the like, without which python3,
        // bash and pdftotext would not be found by name.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TZ"), QStringLiteral("Asia/Yekaterinburg")); // +05:00, no summer time
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
        process.setProcessEnvironment(env);
        // With both channels merged, a test can look for a message without knowing whether it was
        // printed to standard output or standard error.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, args);
        // A child that does not start, or runs longer than 60 seconds, fails the test here; being
        // an EXPECT, this still lets the function return a result to its caller.
        EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
        // A crash gives -1, which none of the expected codes 0, 1 and 2 can match, so it is not
        // taken for an orderly failure.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAll())};
    }
    // KAVRO_RUN_DIR has to be defined by the build as a string literal: it is joined to the
    // program's name while compiling.
    static Result Tool(const QStringList& args) { return Run(QStringLiteral(KAVRO_RUN_DIR "/kavro-results"), args); }
    // Has a Python script turn an export into JSON, so the file is judged by a reader other than
    // the program that wrote it. A CSV comes back with "bom" and "rows", a workbook with "sheets"
    // and "cells". As Run merges the channels, a warning on standard error would spoil the JSON
    // and leave an empty object, whose lookups give empty values.
    static QJsonObject ReadBack(const QString& path) {
        const Result r = Run(QStringLiteral("python3"), {QStringLiteral(KAVRO_TEST_DIR "/read_export.py"), path});
        EXPECT_EQ(r.status, 0) << r.output.toStdString();
        return QJsonDocument::fromJson(r.output.toUtf8()).object();
    }

    // Owns the directory that holds both labs and the exports; the paths below are valid as long
    // as it lives.
    QTemporaryDir root;
    QString first, second;
};

// The range 1 to 10 March keeps the lab of 5 March and drops that of 12 March; the group then
// leaves two of the first lab's three runs. Options are passed in both spellings, "--group=X" and
// "--from" followed by its value.
TEST_F(ResultsToolTest, CsvHoldsExactlyTheChosenRunsAndNoFormula) {
    const QString csv = Out("runs.csv");
    const Result r =
        Tool({QStringLiteral("export"), first, second, csv, QStringLiteral(u"--group=ИС-21"), QStringLiteral("--from"),
              QStringLiteral("2006-03-01"), QStringLiteral("--to"), QStringLiteral("2006-03-10")});
    ASSERT_EQ(r.status, 0) << r.output.toStdString();
    const QJsonObject read = ReadBack(csv);
    EXPECT_TRUE(read[QStringLiteral("bom")].toBool());
    const QJsonArray rows = read[QStringLiteral("rows")].toArray();
    // An ASSERT, because the lines below index the rows up to 2.
    ASSERT_EQ(rows.size(), 3) << "the header and the first lab's two runs of the group";
    // The CSV has one column more than the table: the plain day, second after the moment. It is
    // put into the expected titles here and taken out of each row below, so that the later indexes
    // are the table's own.
    QStringList header = ColumnTitles();
    header.insert(1, QStringLiteral("Date"));
    for (qsizetype c = 0; c < header.size(); ++c)
        EXPECT_EQ(rows[0][c].toString(), header[c]);
    // Past the moment and the day, the columns are those of the table.
    QJsonArray finished = rows[1].toArray();
    // The offset comes from the zone set in Run.
    EXPECT_EQ(finished[0].toString(), QStringLiteral("2006-03-05T14:07:09+05:00"));
    EXPECT_EQ(finished[1].toString(), QStringLiteral("2006-03-05"));
    // From here on index 1 is the group, 2 the name, 3 the subject, 5 to 8 the four answer counts,
    // 9 the percentage and 10 the grade.
    finished.removeAt(1);
    EXPECT_EQ(finished[1].toString(), QStringLiteral(u"ИС-21"));
    EXPECT_EQ(finished[2].toString(), QStringLiteral(u"Петров"));
    EXPECT_EQ(finished[3].toString(), QStringLiteral(u"Физика"));
    // Right, wrong, don't know and not answered, one digit each: "1110" is one of each of the
    // first three and nothing left open, which adds up to the three questions.
    EXPECT_EQ(finished[5].toString() + finished[6].toString() + finished[7].toString() + finished[8].toString(),
              QStringLiteral("1110"));
    // One right answer of three, with the fraction dropped.
    EXPECT_EQ(finished[9].toString(), QStringLiteral("33"));
    EXPECT_EQ(finished[10].toString(), QStringLiteral("3"));
    QJsonArray abandoned = rows[2].toArray();
    // The time is empty but the day stands in its own column, so an unfinished run still falls
    // under the date filter.
    EXPECT_EQ(abandoned[0].toString(), QString()) << "an abandoned run's report has no time";
    EXPECT_EQ(abandoned[1].toString(), QStringLiteral("2006-03-05"));
    abandoned.removeAt(1);
    // The name begins with "=", which a spreadsheet program would take for a formula on opening
    // the CSV. The apostrophe put before it keeps it text. The workbook needs none, as its cells
    // carry a type.
    EXPECT_EQ(abandoned[2].toString(), QStringLiteral(u"'=HYPERLINK(\"x\") Сидоров"));
    EXPECT_EQ(abandoned[5].toString() + abandoned[6].toString() + abandoned[7].toString() + abandoned[8].toString(),
              QStringLiteral("1002"))
        << "the question on screen when the window closed and the one never reached are not answered, not wrong";
    EXPECT_EQ(abandoned[9].toString(), QString());
    EXPECT_EQ(abandoned[10].toString(), QStringLiteral("not finished"));
    EXPECT_TRUE(r.output.contains(QStringLiteral("2 runs written")));
}

// Each format is exported twice to the same path, first normally and then with writing made
// impossible. The second attempt must report its failure and leave the first file byte for byte as
// it was.
TEST_F(ResultsToolTest, AnExportTheDiskCannotHoldFailsAndLeavesThePreviousFileAsItWas) {
    for (const char* name : {"full.csv", "full.xlsx", "full.pdf"}) {
        // Adds the file's name to any failure message inside the loop, since the three formats
        // share the same checks.
        SCOPED_TRACE(name);
        const QString out = Out(name);
        ASSERT_EQ(Tool({QStringLiteral("export"), first, second, out}).status, 0);
        QFile previous(out);
        ASSERT_TRUE(previous.open(QIODevice::ReadOnly));
        const QByteArray before = previous.readAll();
        // Closed here and opened again after the failed export, so that the second read goes to
        // whatever file then stands under the name and not to the one held open before.
        previous.close();
        // A full disk: every write fails (the signal that would end the program
        // is ignored, as a full disk sends none).
        const Result r =
            Run(QStringLiteral("bash"),
                {QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; ulimit -f 0; exec \"$@\""), QStringLiteral("bash"),
                 QStringLiteral(KAVRO_RUN_DIR "/kavro-results"), QStringLiteral("export"), first, second, out});
        // The shell's exec replaces bash with the tool, so this is the tool's own exit code. The
        // second "bash" among the arguments fills $0, which makes "$@" begin with the tool's path.
        EXPECT_EQ(r.status, 1) << r.output.toStdString();
        // The message still arrives under a file size limit of zero, because output goes through a
        // pipe and the limit applies to regular files.
        EXPECT_TRUE(r.output.contains(QStringLiteral("cannot write"))) << r.output.toStdString();
        EXPECT_FALSE(r.output.contains(QStringLiteral("runs written"))) << r.output.toStdString();
        ASSERT_TRUE(previous.open(QIODevice::ReadOnly));
        EXPECT_EQ(previous.readAll(), before) << "the previous export stays whole";
        // QDir::Hidden is needed for the check to mean anything: names that begin with a dot are
        // left out of a listing without it, and the list would be empty whatever was left behind.
        EXPECT_EQ(QDir(root.path()).entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden), QStringList())
            << "no temporary file left";
    }
}

// No filter is given, so the workbook covers both labs. Each cell is read back with its type,
// since a number stored as text would look the same but could not be summed.
TEST_F(ResultsToolTest, XlsxHasNumbersDatesAndPerQuestionFigures) {
    const QString xlsx = Out("runs.xlsx");
    const Result r = Tool({QStringLiteral("export"), first, second, xlsx});
    ASSERT_EQ(r.status, 0) << r.output.toStdString();
    const QJsonObject read = ReadBack(xlsx);
    EXPECT_EQ(read[QStringLiteral("sheets")].toArray(),
              (QJsonArray{QStringLiteral("Runs"), QStringLiteral("Questions"), QStringLiteral("Summary")}));
    const QJsonArray runs = read[QStringLiteral("cells")][QStringLiteral("Runs")].toArray();
    // The header and three runs from each of the two labs.
    ASSERT_EQ(runs.size(), 7);
    // A row is an object keyed by column letter, each cell an array of type and value: "d" for a
    // date, "n" for a number, "s" for text. A column that is not there gives two empty strings, so
    // a comparison fails without a crash.
    const auto cell = [](const QJsonValue& row, const char* col) {
        const QJsonArray c = row[QLatin1String(col)].toArray();
        return std::make_pair(c[0].toString(), c[1].toString());
    };
    EXPECT_EQ(cell(runs[1], "A").first, QStringLiteral("d"));
    // A spreadsheet date is a count of days with the time as a fraction: 5 March 2006 is day
    // 38781, and 14:07:09 is 50829 of 86400 seconds, about 0.5883. The tolerance of 1e-6 of a day
    // is a little under a tenth of a second.
    EXPECT_NEAR(cell(runs[1], "A").second.toDouble(), 38781 + (14 * 3600 + 7 * 60 + 9) / 86400.0, 1e-6);
    EXPECT_EQ(cell(runs[1], "J"), std::make_pair(QStringLiteral("n"), QStringLiteral("33")));
    EXPECT_EQ(cell(runs[1], "K"), std::make_pair(QStringLiteral("n"), QStringLiteral("3")));
    EXPECT_EQ(cell(runs[2], "C"), std::make_pair(QStringLiteral("s"), QStringLiteral(u"=HYPERLINK(\"x\") Сидоров")))
        << "a text cell, never a formula";
    EXPECT_EQ(cell(runs[2], "K"), std::make_pair(QStringLiteral("s"), QStringLiteral("not finished")));
    EXPECT_EQ(cell(runs[2], "I"), std::make_pair(QStringLiteral("n"), QStringLiteral("2")));
    EXPECT_EQ(cell(runs[3], "D").second, QStringLiteral(u"Алгебра и начала анализа"));

    // Physics: in both labs question 1 right, question 2 wrong, question 3 don't know when finished;
    // the abandoned runs answered question 1 only, and count for it alone.
    const QJsonArray questions = read[QStringLiteral("cells")][QStringLiteral("Questions")].toArray();
    // The header, three physics questions and three rows for the other subject.
    ASSERT_EQ(questions.size(), 7);
    // Each entry is the question's number, a colon, then the counts of right, wrong and don't
    // know. "1:400" is four right answers, from two finished and two abandoned runs; "2:020" has
    // the two finished runs alone. The digits can be run together because no count here reaches
    // ten.
    QStringList physics;
    for (const QJsonValue& row : questions)
        if (cell(row, "A").second == QStringLiteral(u"Физика"))
            physics << cell(row, "B").second + QLatin1Char(':') + cell(row, "C").second + cell(row, "D").second +
                           cell(row, "E").second;
    EXPECT_EQ(physics, (QStringList{QStringLiteral("1:400"), QStringLiteral("2:020"), QStringLiteral("3:002")}));
}

// The sheet is checked through its text as pdftotext extracts it, so the words have to be in the
// PDF as text and not as drawn shapes.
TEST_F(ResultsToolTest, PdfClassSheetHoldsTheTableAndBothCharts) {
    const QString pdf = Out("sheet.pdf");
    const Result r = Tool({QStringLiteral("export"), first, second, pdf, QStringLiteral(u"--subject=Физика")});
    ASSERT_EQ(r.status, 0) << r.output.toStdString();
    // With KAVRO_GRAB set to a directory, the sheet is kept there for a look.
    if (qEnvironmentVariableIsSet("KAVRO_GRAB"))
        QFile::copy(pdf, qEnvironmentVariable("KAVRO_GRAB") + QStringLiteral("/results-sheet.pdf"));
    // "-" as the output name sends the text to standard output, where Run collects it; -layout
    // keeps the table's cells in their places on the line.
    const Result text = Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_EQ(text.status, 0) << text.output.toStdString();
    for (const QString& expected :
         {QStringLiteral(u"Class sheet — Физика"), QStringLiteral(u"Петров"), QStringLiteral("not finished"),
          QStringLiteral("Grades (4 runs)"), QStringLiteral(u"Answers per question: Физика")})
        EXPECT_TRUE(text.output.contains(expected)) << expected.toStdString() << "\n" << text.output.toStdString();
    // The runs of the other subject must be gone from the table as well as from the charts'
    // counts.
    EXPECT_FALSE(text.output.contains(QStringLiteral(u"Орлова"))) << "another subject's run";
}

// Two kinds of failure are told apart by the exit code: 2 for a command line that makes no sense,
// such as an unknown option or a range that ends before it begins, and 1 for a sound command that
// cannot be carried out, such as a missing directory or a filter that matches nothing.
TEST_F(ResultsToolTest, CommandLineFailuresSayWhatIsWrong) {
    const struct {
        QStringList args;
        int status;
        // A part of the expected message in UTF-8; the output may hold more around it. For a
        // subject or group that is not found, the part includes the list of those there are.
        const char* says;
    } cases[] = {
        {{QStringLiteral("export"), root.filePath(QStringLiteral("nowhere")), Out("a.csv")},
         1,
         "no readable result journal"},
        {{QStringLiteral("export"), first, Out("a.txt")}, 2, "unknown export format"},
        {{QStringLiteral("export"), QStringLiteral("\\\\127.0.0.2\\exam\\lab"), Out("a.csv")}, 1, "cannot connect"},
        {{QStringLiteral("export"), first, Out("a.csv"), QStringLiteral("--from"), QStringLiteral("5.3.06")},
         2,
         "YYYY-MM-DD"},
        {{QStringLiteral("export"), first, Out("a.csv"), QStringLiteral("--colour=red")}, 2, "unknown option"},
        {{QStringLiteral("export"), first, root.filePath(QStringLiteral("no/such/dir/a.xlsx"))}, 1, "cannot"},
        {{QStringLiteral("export"), first, Out("a.csv"), QStringLiteral(u"--subject=Химия")},
         1,
         "the subjects are:\n  Алгебра и начала анализа\n  Физика\n"},
        {{QStringLiteral("export"), first, Out("a.csv"), QStringLiteral("--group=5A")},
         1,
         "the groups are:\n  ИС-21\n  ИС-22"},
        {{QStringLiteral("export"), first, Out("a.csv"), QStringLiteral("--from=2006-03-10"), QStringLiteral("--to"),
          QStringLiteral("2006-03-01")},
         2,
         "--from 2006-03-10 is after --to 2006-03-01"},
    };
    for (const auto& c : cases) {
        const Result r = Tool(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.join(QLatin1Char(' ')).toStdString() << ": " << r.output.toStdString();
        EXPECT_TRUE(r.output.contains(QString::fromUtf8(c.says))) << r.output.toStdString();
    }
    // Checked once after the loop: none of the failed commands that named this file may have left
    // even an empty one.
    EXPECT_FALSE(QFile::exists(Out("a.csv")));

    // The title as the window and the class sheet print it, in any case and with any blanks.
    const Result algebra = Tool({QStringLiteral("export"), first, second, Out("b.csv"),
                                 QStringLiteral(u"--subject=алгебра  и Начала анализа ")});
    // The subject was typed in another case, with two blanks inside and one at the end, and still
    // finds the algebra run of each lab.
    EXPECT_EQ(algebra.status, 0) << algebra.output.toStdString();
    EXPECT_TRUE(algebra.output.contains(QStringLiteral("2 runs written"))) << algebra.output.toStdString();
}

// A class of eight finished runs and one abandoned, of a three-question test; the figures below were
// worked out by hand. Each examinee's choice per question: the answer's number in the exam file, 9
// for don't know. Question 1's right answer is S1, question 2's and 3's S2.
TEST_F(ResultsToolTest, ItemAnalysisAgreesWithTheHandComputation) {
    // A directory of its own keeps the fixture's runs out of the figures worked out by hand.
    const QString lab = root.filePath(QStringLiteral("class"));
    QDir().mkpath(lab);
    ASSERT_TRUE(EnsureFileExists(JoinPath(lab, QLatin1String(SubjectJournalName))));
    ASSERT_TRUE(EnsureFileExists(JoinPath(lab, QLatin1String(ResultJournalName))));
    // Percentage and grade are stored as given here and not computed from the choices, so a
    // changed choice needs its percentage changed too: three right make 100, two 66, one 33,
    // fractions dropped.
    const struct {
        const char* group;
        const char* name;
        int choices[3];
        int percent, grade;
    } runs[] = {
        {"9А", "A", {1, 2, 2}, 100, 5}, {"9А", "B", {1, 2, 1}, 66, 4},  {"9А", "C", {1, 1, 1}, 33, 3},
        {"9А", "D", {1, 3, 9}, 33, 3},  {"10Б", "E", {2, 2, 2}, 66, 4}, {"10Б", "F", {2, 1, 2}, 33, 3},
        {"10Б", "G", {2, 3, 2}, 33, 3}, {"10Б", "H", {2, 1, 2}, 33, 3},
    };
    // One random source and one journal state serve all nine entries. The options keep a pointer
    // to the source, so it has to outlive them.
    Random random(3);
    JournalState state;
    JournalWriteOptions options;
    options.Today = test::Day;
    options.Random = &random;
    // The report carries a fixed day and time in place of the clock's, so the entries do not
    // depend on when the test runs.
    options.ReportText = [](const RunContext& context) {
        return BuildReport(context, DesignReportFonts(), QDateTime(test::Day, test::Clock)).PlainText();
    };
    // Writes one run to the journal. A list shorter than three choices leaves the remaining
    // questions without an answer. The ASSERT inside leaves this lambda alone, so after a failed
    // entry the rest are still written and the figures below fail as well.
    const auto write = [&](const char* group, const char* name, const std::vector<int>& choices, bool finished,
                           int percent, int grade) {
        test::ReportRun r;
        r.settings.WriteReportFile = true;
        r.examFile = QStringLiteral("/exams/physics.fkv");
        r.examinee = {test::Cp1251Text(group), test::Cp1251Text(name), ""};
        ExamRun& run = *r.run;
        run.AnswerOrder[0] = {0, 1, 2, 3, 4};
        run.CorrectAnswers = {1, 2, 2};
        // Choices map to stored answers: 9 becomes DontKnowAnswer, a missing choice 0. {1, 3, 9}
        // is stored as 1, 3 and don't know, {1} as 1, 0, 0.
        for (size_t q = 0; q < 3; ++q)
            run.ChosenAnswers[q] = q < choices.size() ? (choices[q] == 9 ? DontKnowAnswer : choices[q]) : 0;
        run.Unfinished = !finished;
        // With its time at zero, question 3 counts as not reached; question 2 keeps the time it
        // had, as the question on screen when the window closed.
        if (!finished)
            run.AnswerTimes[2] = 0;
        run.Percent = percent;
        run.Grade = grade;
        ASSERT_TRUE(WriteJournalEntry(lab, MakeJournalEntry(r.Context(), options), state, random));
    };
    for (const auto& r : runs)
        write(r.group, r.name, {r.choices[0], r.choices[1], r.choices[2]}, true, r.percent, r.grade);
    write("10Б", "I", {1}, false, 0, 0); // right on question 1, closed on question 2

    const QString csv = Out("items.csv");
    const Result r = Tool({QStringLiteral("items"), lab, csv});
    ASSERT_EQ(r.status, 0) << r.output.toStdString();
    // The abandoned run is counted here, although most figures below leave it out.
    EXPECT_TRUE(r.output.contains(QStringLiteral("9 runs written"))) << r.output.toStdString();
    // Question 1: five of nine answers right is 55.6 %, the abandoned run included; the shares of
    // each choice use the eight finished runs, four of eight being 50 %. Discrimination is the top
    // pair's share of right answers less the bottom pair's: 1 - 0 for question 1, but 0.5 - 1 =
    // -0.5 for question 3, which earns the remark.
    QStringList lines;
    // Group 9А has 100, 66, 33 and 33: mean 58, median 49.5 between 33 and 66, and a deviation of
    // 32 when divided by one less than the number of runs. Group 10Б has 66 and three times 33:
    // mean 41.25, printed as 41.3. The last six columns count grades 5 down to 1 and the
    // unfinished runs.
    for (const QJsonValue& row : ReadBack(csv)[QStringLiteral("rows")].toArray()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells << cell.toString();
        // The blank row between the two tables becomes an empty string, so its place is checked
        // too.
        lines << cells.join(QLatin1Char(';'));
    }
    // Question 1: the abandoned run answered it too. Top runs A and B, bottom G and H (of the three
    // at 33 % that come last).
    EXPECT_EQ(lines, (QStringList{
                         ItemTitles().join(QLatin1Char(';')),
                         QStringLiteral(u"Физика;1;9;55.6;1;8;50;50;0;0;0;0;"),
                         QStringLiteral(u"Физика;2;8;37.5;1;8;37.5;37.5;25;0;0;0;"),
                         QStringLiteral(u"Физика;3;8;62.5;-0.5;8;25;62.5;0;0;0;12.5;negative discrimination"),
                         QString(),
                         SummaryTitles().join(QLatin1Char(';')),
                         QStringLiteral(u"9А;Физика;4;4;58;49.5;32;1;1;2;0;0;0"),
                         QStringLiteral(u"10Б;Физика;5;4;41.3;33;16.5;0;1;3;0;0;1"),
                     }));

    const QString xlsx = Out("items.xlsx");
    // The group is typed in lower case while the journal has a capital letter; the two have to
    // match.
    ASSERT_EQ(Tool({QStringLiteral("items"), lab, xlsx, QStringLiteral("--group=10б")}).status, 0);
    const QJsonObject book = ReadBack(xlsx);
    EXPECT_EQ(book[QStringLiteral("sheets")].toArray(),
              (QJsonArray{QStringLiteral("Items"), QStringLiteral("Summary")}));
    const QJsonArray items = book[QStringLiteral("cells")][QStringLiteral("Items")].toArray();
    // The header and three questions.
    ASSERT_EQ(items.size(), 4);
    // Group 10Б alone: question 3 right for E to H, nobody below them.
    EXPECT_EQ(items[3][QStringLiteral("D")].toArray(), (QJsonArray{QStringLiteral("n"), QStringLiteral("100")}));
    // Question 1 was answered by the group's four finished runs and by the abandoned one.
    EXPECT_EQ(items[1][QStringLiteral("C")].toArray(), (QJsonArray{QStringLiteral("n"), QStringLiteral("5")}));
}

// The monitor heard the lab's two physics runs, a run the journal never got and one still going.
TEST_F(ResultsToolTest, MonitorAndJournalsGiveEachRunOnce) {
    // The database is written with the monitor's own store and then read together with the first
    // lab's journals. Runs known to both sources must become one row, with each source supplying
    // what the other lacks.
    const QString db = Out("monitor.sqlite");
    const QDateTime at(test::Day, QTime(14, 5));
    {
        // The store lives in this block alone, so it is destroyed before the database is read
        // below.
        monitor::MonitorStore store(db);
        // Plays one run as a connection of its own: the opening message with name, group, subject
        // and three questions, then the messages given, all at the same moment, counted in minutes
        // from 14:05. The subject has blanks around it and a small first letter, so joining it to
        // the journal's "Физика" must not depend on either.
        const auto run = [&](const QString& name, const QString& group, const std::vector<QByteArray>& rest, bool close,
                             int minutes) {
            const QDateTime when = at.addSecs(minutes * 60);
            const qint64 c = store.OpenConnection(QStringLiteral("10.0.0.7"), when);
            store.StoreMessage(c,
                               QByteArray("INFO!!1@") + ToCp1251(name).c_str() + "@" + ToCp1251(group).c_str() + "@" +
                                   ToCp1251(QStringLiteral(u"  физика ")).c_str() + "@3@",
                               when);
            for (const QByteArray& m : rest)
                store.StoreMessage(c, m, when);
            // Left open, the connection stands for an examinee still at work.
            if (close)
                store.CloseConnection(c, when);
        };
        // An answer message has the question counted from zero in its first field and the verdict
        // in its third: 1 right, 0 wrong, 2 don't know. These three give one of each, the same as
        // the journal's finished run.
        run(QStringLiteral(u"Петров"), QStringLiteral(u"ИС-21"),
            {"ANSWER1@0@0@1@", "ANSWER1@1@1@0@", "ANSWER1@2@2@2@", "RESULT1@3@"}, true, 0);
        // The journal's report leaves question 2 open; the monitor heard it answered.
        run(QStringLiteral(u"=HYPERLINK(\"x\") Сидоров"), QStringLiteral(u"ис-21"),
            {"ANSWER1@0@0@1@", "ANSWER1@1@1@0@", "RESULT1@Not Fin@"}, true, 3);
        // The single answer is to the question with index 2, the third, and so must appear in the
        // last place of the marks.
        run(QStringLiteral(u"Ёлкина"), QStringLiteral("G1"), {"ANSWER1@2@0@1@", "RESULT1@4@"}, true, 5);
        run(QStringLiteral(u"Козлов"), QStringLiteral("G1"), {"ANSWER1@0@0@1@"}, false, 9);
    }
    // The journals are loaded first and the database is added to them: the three journal rows keep
    // the front places, and the monitor's own follow at indexes 3 and 4.
    ResultSet set = LoadJournalDirectories({first});
    // The moment passed is 14:15, one minute after the last run's messages at 14:14; with its
    // connection still open, that run is expected to be in progress.
    ASSERT_TRUE(AddMonitorDatabase(set, db, at.addSecs(10 * 60)));
    ASSERT_EQ(set.Rows.size(), 5u) << "three runs of the journal, two only the monitor saw";

    const ResultRow& finished = set.Rows[0];
    EXPECT_EQ(finished.Origin, RowOrigin::Both);
    EXPECT_EQ(SourceText(finished), first + QStringLiteral(" + ") + db);
    // The percentage can come from the journal alone, as no monitor message carries one; the
    // counts must not be doubled by having two sources.
    EXPECT_EQ(std::make_tuple(finished.Right, finished.Wrong, finished.DontKnow, finished.Percent, finished.Grade),
              std::make_tuple(1, 1, 1, 33, 3));
    const ResultRow& abandoned = set.Rows[1];
    EXPECT_EQ(abandoned.Origin, RowOrigin::Both);
    // One character per question: 1 right, 0 wrong, a dash for no answer. From the journal alone
    // this run had two questions open; the monitor's wrong answer to question 2 leaves one.
    EXPECT_EQ(abandoned.Marks, QStringLiteral("10-"));
    EXPECT_EQ(std::make_tuple(abandoned.Right, abandoned.Wrong, abandoned.NotAnswered), std::make_tuple(1, 1, 1));
    EXPECT_EQ(GradeText(abandoned), QStringLiteral("not finished"));
    EXPECT_EQ(set.Rows[2].Origin, RowOrigin::Journal) << "algebra: the monitor never heard of it";

    const ResultRow& unseen = set.Rows[3];
    EXPECT_EQ(unseen.Origin, RowOrigin::Monitor);
    EXPECT_EQ(unseen.Subject, QStringLiteral(u"физика"));
    EXPECT_EQ(unseen.Marks, QStringLiteral("--1")) << "answers stand at their question's number";
    EXPECT_EQ(std::make_tuple(unseen.Right, unseen.NotAnswered, unseen.Grade, unseen.Finished),
              std::make_tuple(1, 2, 4, true));
    EXPECT_EQ(unseen.When(), at.addSecs(5 * 60)) << "the run's end, as the journals' time";
    EXPECT_FALSE(unseen.HasPercent) << "the monitor is not told the percentage: none is made up";
    ResultFilter byName;
    // The name was stored with a capital Ё and is searched for with a small е, so the filter must
    // ignore case and treat the two letters as one.
    byName.Name = QStringLiteral(u"елкина");
    EXPECT_TRUE(byName.Matches(unseen));
    const ResultRow& going = set.Rows[4];
    EXPECT_TRUE(going.InProgress);
    EXPECT_EQ(GradeText(going), QStringLiteral("in progress"));

    EXPECT_FALSE(AddMonitorDatabase(set, Out("none.sqlite")));
    EXPECT_FALSE(QFile::exists(Out("none.sqlite"))) << "opened read-only, never created";
}

// Drives the window inside the test process. Changes are worked out in the background, so each one
// is followed by Settle before rows are counted; without it the counts could still be the previous
// ones.
TEST_F(ResultsToolTest, WindowShowsFiltersChartsAndReports) {
    ResultsWindow window;
    window.Open({first, second}, {});
    window.Settle();
    EXPECT_EQ(window.Proxy()->rowCount(), 6);
    // The damaged tail that SetUp added to the second journal.
    EXPECT_EQ(window.Tabs()->tabText(4), QStringLiteral("Unreadable lines (2)"));

    // Widgets are found by object name here and below, so renaming one in the window breaks the
    // test.
    auto* subject = window.findChild<QComboBox*>(QStringLiteral("subject"));
    ASSERT_TRUE(subject);
    subject->setCurrentIndex(subject->findText(QStringLiteral(u"Физика")));
    // Has to be asked before Settle, while the work started by the new subject is still under way.
    EXPECT_TRUE(window.Filtering()) << "worked out away from the interface thread";
    window.Settle();
    EXPECT_EQ(window.Proxy()->rowCount(), 4);
    window.Table()->sortByColumn(Name, Qt::AscendingOrder);
    window.Settle();
    // The four physics runs sort with the two names beginning with "=" first, as that sign comes
    // before the letters. Rows 0 and 1 are therefore the abandoned runs and row 3 a finished one,
    // which the report checks below rely on.
    EXPECT_EQ(window.Proxy()->RowAt(3).Name, QStringLiteral(u"Петров"));
    // The run's report as the detailed report: the verdicts with the answer times, then its text.
    const QString report = window.ReportText(3);
    EXPECT_TRUE(report.contains(QStringLiteral("Question 2: wrong, 01:05"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral(u"Петров")));
    const QString abandoned = window.ReportText(0);
    // Question 2 was on screen and has a time though no answer; question 3 was not reached and has
    // neither.
    EXPECT_TRUE(abandoned.contains(QStringLiteral("Question 1: right, 00:12\nQuestion 2: not answered, 01:05\n"
                                                  "Question 3: not answered\n")))
        << abandoned.toStdString();

    // A date filter holds a date until its button sets it back to any.
    auto* from = window.findChild<QDateEdit*>(QStringLiteral("from"));
    auto* clear = window.findChild<QToolButton*>(QStringLiteral("from-clear"));
    ASSERT_TRUE(from && clear);
    // Added to the subject filter still set: of the four physics runs, the two of 12 March remain.
    from->setDate(QDate(2006, 3, 10));
    window.Settle();
    EXPECT_EQ(window.Proxy()->rowCount(), 2) << "the second lab's";
    clear->click();
    window.Settle();
    EXPECT_EQ(window.Proxy()->rowCount(), 4);
    // An invalid date in the filter stands for no lower limit.
    EXPECT_FALSE(window.Proxy()->Filter().From.isValid());

    window.Tabs()->setCurrentIndex(3);
    auto* items = window.findChild<QTableWidget*>(QStringLiteral("items"));
    ASSERT_TRUE(items);
    EXPECT_EQ(items->rowCount(), 3) << "the item analysis of the subject shown";
    // Column 1 is the number of runs that answered: four for question 1, and for question 3 the
    // two finished ones.
    EXPECT_EQ(items->item(0, 1)->text(), QStringLiteral("4")) << "every run answered question 1";
    EXPECT_EQ(items->item(2, 1)->text(), QStringLiteral("2")) << "the abandoned runs never reached question 3";
    window.Tabs()->setCurrentIndex(0);

    // An empty string means success. The export follows the filters of the window, here the
    // physics runs of both labs, so the file has four rows under its header.
    ASSERT_EQ(window.ExportTo(Out("shown.csv")), QString());
    EXPECT_EQ(ReadBack(Out("shown.csv"))[QStringLiteral("rows")].toArray().size(), 5)
        << "the header and the shown runs";

    // With KAVRO_GRAB set, the pictures are kept in that directory for a look; otherwise they go
    // with the temporary one.
    const QString grabs = qEnvironmentVariableIsSet("KAVRO_GRAB") ? qEnvironmentVariable("KAVRO_GRAB") : root.path();
    for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
        window.resize(size);
        window.show();
        const char* const names[] = {"runs", "charts", "groups", "items", "unreadable"};
        for (int tab = 0; tab < 5; ++tab) {
            window.Tabs()->setCurrentIndex(tab);
            // Lets the pending layout and paint events run, so that the picture and the sizes
            // measured below belong to the new tab and window size.
            QCoreApplication::processEvents();
            const QString name = QStringLiteral("%1/results-%2-%3x%4.png")
                                     .arg(grabs, QLatin1String(names[tab]))
                                     .arg(size.width())
                                     .arg(size.height());
            ASSERT_TRUE(window.grab().save(name));
        }
        // Both charts share the tab and are large enough to read; every filter stays inside the window.
        for (QChartView* view : window.Tabs()->widget(1)->findChildren<QChartView*>()) {
            // More than 256 pixels wide and 384 high at 1024x768, 480 and 540 at 1920x1080.
            EXPECT_GT(view->width(), size.width() / 4) << size.width();
            EXPECT_GT(view->height(), size.height() / 2) << size.width();
        }
        for (const char* name : {"subject", "group", "from", "to", "name", "state", "attempts"}) {
            const QWidget* filter = window.findChild<QWidget*>(QLatin1String(name));
            ASSERT_TRUE(filter) << name;
            // The filter's right edge is converted to the window's coordinates, because a widget's
            // own position is relative to its parent.
            EXPECT_LE(filter->mapTo(&window, QPoint(filter->width(), 0)).x(), window.width()) << name;
            // A field squeezed to almost nothing would pass the check above, hence a least width.
            EXPECT_GT(filter->width(), 40) << name;
        }
    }
}

// The grade chart's bar of unfinished runs is named in full, in either language, on the usual screens: the
// axis's label as drawn holds the whole name, inside the chart beside the plot, no higher than its bar's place.
TEST_F(ResultsToolTest, TheGradeChartNamesUnfinishedRunsInFull) {
    // Copies the default locale in force, to be put back at the end; the default is shared by the
    // whole process.
    const QLocale saved;
    const QString grabs = qEnvironmentVariableIsSet("KAVRO_GRAB") ? qEnvironmentVariable("KAVRO_GRAB") : root.path();
    for (const QLocale::Language language : {QLocale::English, QLocale::Russian}) {
        QLocale::setDefault(QLocale(language));
        // Called after the default locale is set, because the translation is chosen by it, and
        // before the window is made, so that its texts are built in the right language.
        InstallTranslations();
        const QString name = QCoreApplication::translate("Results", "not finished");
        ResultsWindow window;
        window.Open({first, second}, {});
        window.Settle();
        window.Tabs()->setCurrentIndex(1);
        for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
            const std::string where = name.toStdString() + " at " + std::to_string(size.width());
            window.resize(size);
            window.show();
            QCoreApplication::processEvents();
            ASSERT_TRUE(window.grab().save(QStringLiteral("%1/results-charts-%2-%3x%4.png")
                                               .arg(grabs, QLocale(language).name())
                                               .arg(size.width())
                                               .arg(size.height())));
            // The tab holds two charts; the grades' one is known by its title, translated and with
            // the number of runs shown filled in.
            const QString title =
                QCoreApplication::translate("Results", "Grades (%1 runs)").arg(window.Proxy()->rowCount());
            QChartView* view = nullptr;
            for (QChartView* each : window.Tabs()->widget(1)->findChildren<QChartView*>())
                if (each->chart() && each->chart()->title() == title)
                    view = each;
            ASSERT_TRUE(view) << where;
            const QChart* chart = view->chart();
            // The bars lie on their side, so the categories are on the vertical axis.
            const auto* axis = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Vertical).value(0));
            ASSERT_TRUE(axis);
            // The height each bar has to itself: the plot's height shared equally among the
            // categories.
            const qreal place = chart->plotArea().height() / axis->count();
            const QGraphicsTextItem* label = nullptr;
            QStringList drawn;
            // The label is looked for among the text items actually drawn, as the axis would give
            // back the full name even when the drawing cuts it short.
            for (QGraphicsItem* item : view->scene()->items()) {
                const auto* text = qgraphicsitem_cast<QGraphicsTextItem*>(item);
                if (!text || !text->isVisible())
                    continue;
                // The words of a wrapped label are on lines of their own.
                QString plain = text->toPlainText();
                // Line breaks become blanks and simplified() closes up runs of them, so a name
                // wrapped over two lines still equals the name, while one cut short does not.
                plain.replace(QChar::LineSeparator, u' ').replace(u'\n', u' ');
                drawn << plain;
                if (plain.simplified() == name)
                    label = text;
            }
            // The message lists the texts that were drawn, which shows how the name was cut.
            ASSERT_TRUE(label) << where << ": the labels drawn are " << drawn.join(QStringLiteral(" | ")).toStdString();
            // This box is in scene coordinates and is compared with the chart's own rectangles,
            // which agree as long as the chart sits at the scene's origin.
            const QRectF box = label->sceneBoundingRect();
            EXPECT_LE(box.height(), place) << where;
            EXPECT_GE(box.left(), chart->rect().left()) << where;
            EXPECT_LE(box.right(), chart->plotArea().left()) << where;
            // One pixel of tolerance at the top and bottom for rounding.
            EXPECT_GE(box.top(), chart->plotArea().top() - 1) << where;
            EXPECT_LE(box.bottom(), chart->plotArea().bottom() + 1) << where;
        }
    }
    // Put back together with its translation, or the tests that follow in the same process would
    // run in Russian, the last language of the loop.
    QLocale::setDefault(saved);
    InstallTranslations();
}

// An ending counts as an extension when it is one of the export types: ".2006" is part of the name
// and gets ".xlsx" added, while ".PDF" is kept, in any case and even against the chosen filter.
// With no filter there is nothing to add.
TEST(ResultsExportNameTest, TheChosenTypesExtensionIsAddedWhenTheNameHasNone) {
    const struct {
        const char* path;
        const char* filter;
        const char* expected;
    } cases[] = {
        {"/tmp/lab", "CSV (*.csv)", "/tmp/lab.csv"},
        {"/tmp/lab.2006", "Spreadsheet (*.xlsx)", "/tmp/lab.2006.xlsx"},
        {"/tmp/lab.PDF", "Spreadsheet (*.xlsx)", "/tmp/lab.PDF"},
        {"/tmp/lab", "", "/tmp/lab"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithExtension(QString::fromUtf8(c.path), QString::fromUtf8(c.filter)), QString::fromUtf8(c.expected));
}

} // namespace
} // namespace kavro::results

namespace kavro::results {
namespace {

// Takes the process through Russian and back to English, checking texts from the window, the
// column titles and the reasons for unreadable lines.
TEST(ResultsWordsTest, TheWindowSpeaksRussianWhereTheSystemDoes) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    ASSERT_TRUE(InstallTranslations());
    {
        // The window is destroyed at the end of this block, before the language changes again.
        ResultsWindow window;
        window.Open({}, {});
        EXPECT_EQ(window.windowTitle(), QStringLiteral(u"Kavro — результаты"));
        EXPECT_EQ(window.Tabs()->tabText(0), QStringLiteral(u"Прохождения"));
        EXPECT_EQ(ColumnTitles().front(), QStringLiteral(u"Дата и время"));
        EXPECT_EQ(window.Tabs()->tabText(3), QStringLiteral(u"Анализ вопросов"));
        // The reason is looked up by its English text, so rewording that text also needs the
        // translation's entry changed.
        EXPECT_EQ(WhyText("a percentage without a grade"), QStringLiteral(u"процент без оценки"));
        window.resize(1024, 768);
        window.show();
        QCoreApplication::processEvents();
        const QString grabs =
            qEnvironmentVariableIsSet("KAVRO_GRAB") ? qEnvironmentVariable("KAVRO_GRAB") : QDir::tempPath();
        EXPECT_TRUE(window.grab().save(grabs + QStringLiteral("/results-ru-1024x768.png")));
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // False says that no translation was installed; the column title below shows that the Russian
    // one is no longer in effect either.
    EXPECT_FALSE(InstallTranslations()) << "English is the source language";
    EXPECT_EQ(ColumnTitles().front(), QStringLiteral("Date and time"));
    QLocale::setDefault(saved);
}

} // namespace
} // namespace kavro::results
