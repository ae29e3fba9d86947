// kavro-results on journal directories written by the program's own writers: the exports read back as
// a spreadsheet program and a PDF reader see them, the command line's filters and failures, and the
// window with its charts at the sizes of a lab's screens.
#include "ClassSheet.h"
#include "Exports.h"
#include "MonitorStore.h"
#include "ResultsWindow.h"

#include "support/JournalLab.h"
#include "texts/Cp1251.h"
#include "util/WholeFileWrites.h"

#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kavro::results {
namespace {

// Two labs a week apart; the second's journals were damaged after the lab.
class ResultsToolTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so each one gets its own directory and freshly
    // written labs, and may change them freely.
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        first = root.filePath(QStringLiteral(u"Лаб 1"));
        second = root.filePath(QStringLiteral("lab2"));
        QDir().mkpath(first);
        QDir().mkpath(second);
        test::WriteLab(first, QDate(2006, 3, 5));
        test::WriteLab(second, QDate(2006, 3, 12));
        const QString journal = QDir(second).filePath(QStringLiteral("Journal.fqj"));
        // The damage is appended, so the runs written before it stay readable and the second lab
        // still gives its three. The tail adds exactly two unreadable lines, the number the window
        // test expects on its tab.
        WriteWholeFile(journal, ReadWholeFile(journal) + "[Setup]\r\n12/03/06@ИС-21@cut");
    }

    // Paths made here lie in the temporary directory and go away with it at the end of the test.
    QString Out(const char* name) const { return root.filePath(QString::fromUtf8(name)); }

    // The status is the exit code, or -1 when the process crashed, a value that no test here
    // expects.
    struct Result {
        int status;
        QString output;
    };
    // The child's time zone and language are fixed, because the tests compare times with their
    // offset and English messages. With the machine's own settings the same export would read
    // differently.
    static Result Run(const QString& program, const QStringList& args) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TZ"), QStringLiteral("Asia/Yekaterinburg")); // +05:00, no summer time
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
        process.setProcessEnvironment(env);
        // Errors and ordinary output arrive as one text, so a test can look for a message without
        // knowing which stream it was printed to.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, args);
        EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAll())};
    }
    static Result Tool(const QStringList& args) { return Run(QStringLiteral(KAVRO_RUN_DIR "/kavro-results"), args); }
    // Reads an export with a separate Python script, so a mistake in the writers is not hidden by
    // reading with the same code. The script may print nothing but its JSON: the streams are
    // merged, and any extra text makes the parse fail and gives an empty object, on which the
    // caller's expectations then fail.
    static QJsonObject ReadBack(const QString& path) {
        const Result r = Run(QStringLiteral("python3"), {QStringLiteral(KAVRO_TEST_DIR "/read_export.py"), path});
        EXPECT_EQ(r.status, 0) << r.output.toStdString();
        return QJsonDocument::fromJson(r.output.toUtf8()).object();
    }

    // Deletes the directory with everything in it when the fixture is destroyed.
    QTemporaryDir root;
    QString first, second;
};

TEST_F(ResultsToolTest, CsvHoldsExactlyTheChosenRunsAndNoFormula) {
    const QString csv = Out("runs.csv");
    // Both ways of giving an option's value are used on purpose: joined with an equals sign for
    // the group, and as the next argument for the dates.
    const Result r =
        Tool({QStringLiteral("export"), first, second, csv, QStringLiteral(u"--group=ИС-21"), QStringLiteral("--from"),
              QStringLiteral("2006-03-01"), QStringLiteral("--to"), QStringLiteral("2006-03-10")});
    ASSERT_EQ(r.status, 0) << r.output.toStdString();
    const QJsonObject read = ReadBack(csv);
    EXPECT_TRUE(read[QStringLiteral("bom")].toBool());
    const QJsonArray rows = read[QStringLiteral("rows")].toArray();
    // Each lab wrote three runs, two of them of this group. The end date of 10 March leaves out
    // the second lab, held on 12 March, so 1 + 2 rows remain.
    ASSERT_EQ(rows.size(), 3) << "the header and the first lab's two runs of the group";
    const QStringList header = ColumnTitles();
    for (qsizetype c = 0; c < header.size(); ++c)
        EXPECT_EQ(rows[0][c].toString(), header[c]);
    const QJsonArray finished = rows[1].toArray();
    EXPECT_EQ(finished[0].toString(), QStringLiteral("2006-03-05T14:07:09+05:00"));
    EXPECT_EQ(finished[1].toString(), QStringLiteral(u"ИС-21"));
    EXPECT_EQ(finished[2].toString(), QStringLiteral(u"Петров"));
    EXPECT_EQ(finished[3].toString(), QStringLiteral(u"Физика"));
    // The three counts are joined to be checked at once: one right, one wrong and one "don't
    // know".
    EXPECT_EQ(finished[5].toString() + finished[6].toString() + finished[7].toString(), QStringLiteral("111"));
    // One right answer of three is 33.3 percent, written as a whole number.
    EXPECT_EQ(finished[8].toString(), QStringLiteral("33"));
    EXPECT_EQ(finished[9].toString(), QStringLiteral("3"));
    const QJsonArray abandoned = rows[2].toArray();
    EXPECT_EQ(abandoned[0].toString(), QStringLiteral("2006-03-05")) << "an abandoned run's report has no time";
    // The name begins with an equals sign, which a spreadsheet program would take for a formula
    // when it opens the CSV. The apostrophe put before it keeps it text.
    EXPECT_EQ(abandoned[2].toString(), QStringLiteral(u"'=HYPERLINK(\"x\") Сидоров"));
    EXPECT_EQ(abandoned[8].toString(), QString());
    EXPECT_EQ(abandoned[9].toString(), QStringLiteral("not finished"));
    EXPECT_TRUE(r.output.contains(QStringLiteral("2 runs written")));
}

TEST_F(ResultsToolTest, XlsxHasNumbersDatesAndPerQuestionFigures) {
    const QString xlsx = Out("runs.xlsx");
    const Result r = Tool({QStringLiteral("export"), first, second, xlsx});
    ASSERT_EQ(r.status, 0) << r.output.toStdString();
    const QJsonObject read = ReadBack(xlsx);
    EXPECT_EQ(read[QStringLiteral("sheets")].toArray(),
              (QJsonArray{QStringLiteral("Runs"), QStringLiteral("Questions")}));
    const QJsonArray runs = read[QStringLiteral("cells")][QStringLiteral("Runs")].toArray();
    // The header and three runs from each of the two labs; no filter is given here.
    ASSERT_EQ(runs.size(), 7);
    // Gives a cell's type and its value as a pair. A column absent from the row gives two empty
    // strings, so the comparison fails without a crash.
    const auto cell = [](const QJsonValue& row, const char* col) {
        const QJsonArray c = row[QLatin1String(col)].toArray();
        return std::make_pair(c[0].toString(), c[1].toString());
    };
    EXPECT_EQ(cell(runs[1], "A").first, QStringLiteral("d"));
    // Spreadsheet dates count days, with the time as a fraction of a day: 5 March 2006 is day
    // 38781, and 14:07:09 is 50829 seconds of 86400, about 0.5883. The tolerance of 1e-6 day is
    // under a tenth of a second, so a time wrong by one second fails.
    EXPECT_NEAR(cell(runs[1], "A").second.toDouble(), 38781 + (14 * 3600 + 7 * 60 + 9) / 86400.0, 1e-6);
    EXPECT_EQ(cell(runs[1], "I"), std::make_pair(QStringLiteral("n"), QStringLiteral("33")));
    EXPECT_EQ(cell(runs[1], "J"), std::make_pair(QStringLiteral("n"), QStringLiteral("3")));
    // Unlike in the CSV, the name has no apostrophe here: the cell's own type already says that it
    // is text, and an added character would change the name.
    EXPECT_EQ(cell(runs[2], "C"), std::make_pair(QStringLiteral("s"), QStringLiteral(u"=HYPERLINK(\"x\") Сидоров")))
        << "a text cell, never a formula";
    EXPECT_EQ(cell(runs[2], "J"), std::make_pair(QStringLiteral("s"), QStringLiteral("not finished")));
    EXPECT_EQ(cell(runs[3], "D").second, QStringLiteral(u"Алгебра и начала анализа"));

    // Physics: in both labs question 1 right, question 2 wrong, question 3 don't know when finished
    // and wrong when abandoned.
    const QJsonArray questions = read[QStringLiteral("cells")][QStringLiteral("Questions")].toArray();
    // The header, the three Physics questions and three more of the other runs.
    ASSERT_EQ(questions.size(), 7);
    // Each Physics question becomes one short text, its number and then the counts of right, wrong
    // and "don't know", so that one comparison covers the figures and the order of the rows.
    QStringList physics;
    for (const QJsonValue& row : questions)
        if (cell(row, "A").second == QStringLiteral(u"Физика"))
            physics << cell(row, "B").second + QLatin1Char(':') + cell(row, "C").second + cell(row, "D").second +
                           cell(row, "E").second;
    // Two Physics runs in each of two labs make four answers to a question, so the digits after
    // each colon add up to four. "3:022" is none right, two wrong from the abandoned runs and two
    // "don't know" from the finished ones.
    EXPECT_EQ(physics, (QStringList{QStringLiteral("1:400"), QStringLiteral("2:040"), QStringLiteral("3:022")}));
}

TEST_F(ResultsToolTest, PdfClassSheetHoldsTheTableAndBothCharts) {
    const QString pdf = Out("sheet.pdf");
    const Result r = Tool({QStringLiteral("export"), first, second, pdf, QStringLiteral(u"--subject=Физика")});
    ASSERT_EQ(r.status, 0) << r.output.toStdString();
    // The dash sends the extracted text to standard output, where Run collects it, and the layout
    // option keeps the words of a table row on one line.
    const Result text = Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_EQ(text.status, 0) << text.output.toStdString();
    // The four runs in the chart's title are both labs' Physics runs, with the unfinished ones
    // counted too.
    for (const QString& expected :
         {QStringLiteral(u"Class sheet — Физика"), QStringLiteral(u"Петров"), QStringLiteral("not finished"),
          QStringLiteral("Grades (4 runs)"), QStringLiteral(u"Answers per question: Физика")})
        EXPECT_TRUE(text.output.contains(expected)) << expected.toStdString() << "\n" << text.output.toStdString();
    // Checks the subject filter from the other side: the sheet must also leave out the runs that
    // were not asked for.
    EXPECT_FALSE(text.output.contains(QStringLiteral(u"Орлова"))) << "another subject's run";
}

TEST_F(ResultsToolTest, CommandLineFailuresSayWhatIsWrong) {
    // The status tells two kinds of failure apart: 2 for a command line that cannot be understood
    // (a format, a date or an option), 1 for a proper command that could not be carried out. The
    // share in the third case is on a loopback address, so the test needs no server and no
    // network.
    const struct {
        QStringList args;
        int status;
        // Only a part of the expected message, so the rest of its wording may change.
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
    };
    for (const auto& c : cases) {
        const Result r = Tool(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.join(QLatin1Char(' ')).toStdString() << ": " << r.output.toStdString();
        EXPECT_TRUE(r.output.contains(QLatin1String(c.says))) << r.output.toStdString();
    }
    // Four of the cases name a.csv as their target. A failed export must not leave a file there
    // that could be mistaken for a result.
    EXPECT_FALSE(QFile::exists(Out("a.csv")));
}

TEST_F(ResultsToolTest, MonitorRunsJoinTheTable) {
    const QString db = Out("monitor.sqlite");
    {
        // The store lives in a block of its own, so it is destroyed before the same database is
        // opened for reading below.
        monitor::MonitorStore store(db);
        const QDateTime at(QDate(2006, 3, 5), QTime(9, 0), Qt::UTC);
        // All the messages are stored under this one connection, and they come out as a single
        // run.
        const qint64 c = store.OpenConnection(QStringLiteral("10.0.0.7"), at);
        // The texts inside a message are Windows-1251 bytes, not UTF-8, so the names are converted
        // before they are joined. The messages follow the course of a run: who takes it, the
        // answers, the result.
        for (const QByteArray& m : {QByteArray("INFO!!1@") + ToCp1251(QStringLiteral(u"Петров")).c_str() + "@G1@" +
                                        ToCp1251(QStringLiteral(u"Физика")).c_str() + "@3@",
                                    QByteArray("ANSWER1@0@0@1@"), QByteArray("ANSWER1@1@1@2@"),
                                    QByteArray("ANSWER1@2@2@0@"), QByteArray("RESULT1@4@")})
            store.StoreMessage(c, m, at);
    }
    ResultSet set = LoadJournalDirectories({first});
    ASSERT_TRUE(AddMonitorDatabase(set, db));
    // Three runs come from the first lab's journal and one from the database. The monitor's run is
    // added after those already in the set, which is why it is taken from the back.
    ASSERT_EQ(set.Rows.size(), 4u);
    const ResultRow& live = set.Rows.back();
    EXPECT_EQ(live.Name, QStringLiteral(u"Петров"));
    EXPECT_EQ(live.Subject, QStringLiteral(u"Физика"));
    // The three answers end in 1, 2 and 0 and are counted as one right, one wrong and one "don't
    // know"; the grade 4 comes from the last message.
    EXPECT_EQ(std::make_tuple(live.Right, live.Wrong, live.DontKnow, live.Grade, live.Finished),
              std::make_tuple(1, 1, 1, 4, true));
    EXPECT_FALSE(live.HasPercent) << "the monitor is not told the percentage: none is made up";
    EXPECT_FALSE(AddMonitorDatabase(set, Out("none.sqlite")));
    // SQLite by default creates a database that it is asked to open, so a mistyped path could
    // otherwise leave an empty file behind.
    EXPECT_FALSE(QFile::exists(Out("none.sqlite"))) << "opened read-only, never created";
}

TEST_F(ResultsToolTest, WindowShowsFiltersChartsAndReports) {
    ResultsWindow window;
    window.Open({first, second}, {});
    // All the runs of both labs are shown until a filter is chosen.
    EXPECT_EQ(window.Proxy()->rowCount(), 6);
    EXPECT_EQ(window.Tabs()->tabText(3), QStringLiteral("Unreadable lines (2)"));

    // The widgets are found by their object names, so renaming one in the window breaks this test
    // even if nothing visible changes.
    auto* subject = window.findChild<QComboBox*>(QStringLiteral("subject"));
    ASSERT_TRUE(subject);
    subject->setCurrentIndex(subject->findText(QStringLiteral(u"Физика")));
    EXPECT_EQ(window.Proxy()->rowCount(), 4);
    // Of the four Physics runs two begin with an equals sign, which sorts before the letters, so
    // the last row belongs to the other name. The row numbers used below are those of the sorted
    // and filtered view, so the sorting has to come first.
    window.Table()->sortByColumn(Name, Qt::AscendingOrder);
    EXPECT_EQ(window.Proxy()->RowAt(3).Name, QStringLiteral(u"Петров"));
    // The run's report as the detailed report: the verdicts with the answer times, then its text.
    const QString report = window.ReportText(3);
    EXPECT_TRUE(report.contains(QStringLiteral("Question 2: wrong, 01:05"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral(u"Петров")));

    // An empty text means success; otherwise the text is the reason for the failure.
    ASSERT_EQ(window.ExportTo(Out("shown.csv")), QString());
    // The header and the four Physics runs: the window exports what its filters leave, not the six
    // runs it has loaded.
    EXPECT_EQ(ReadBack(Out("shown.csv"))[QStringLiteral("rows")].toArray().size(), 5)
        << "the header and the shown runs";

    // With the variable set, the pictures are kept in that directory for looking at; without it
    // they are deleted with the temporary directory.
    const QString grabs = qEnvironmentVariableIsSet("KAVRO_GRAB") ? qEnvironmentVariable("KAVRO_GRAB") : root.path();
    for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
        window.resize(size);
        window.show();
        for (int tab : {0, 1}) {
            window.Tabs()->setCurrentIndex(tab);
            // The layout and painting that follow a resize or a change of tab wait in the event
            // queue. They have to run before the picture is taken and the widgets are measured.
            QCoreApplication::processEvents();
            // The first call fills the directory and the tab's name together, the next two the
            // width and the height, giving for example results-runs-1024x768.png.
            const QString name = QStringLiteral("%1/results-%2-%3x%4.png")
                                     .arg(grabs, tab == 0 ? QStringLiteral("runs") : QStringLiteral("charts"))
                                     .arg(size.width())
                                     .arg(size.height());
            ASSERT_TRUE(window.grab().save(name));
        }
        // Both charts share the tab and are large enough to read; every filter stays inside the window.
        for (QChartView* view : window.findChildren<QChartView*>()) {
            // The loop above ends on the charts' tab, so the views are laid out for this window
            // size. At 1024 x 768 each must be wider than 256 and higher than 384.
            EXPECT_GT(view->width(), size.width() / 4) << size.width();
            EXPECT_GT(view->height(), size.height() / 2) << size.width();
        }
        for (const char* name : {"subject", "group", "from", "to", "name", "state"}) {
            const QWidget* filter = window.findChild<QWidget*>(QLatin1String(name));
            ASSERT_TRUE(filter) << name;
            // The filter's right edge is converted to the window's coordinates, since its own
            // position is relative to its parent and would not show that it sticks out.
            EXPECT_LE(filter->mapTo(&window, QPoint(filter->width(), 0)).x(), window.width()) << name;
            EXPECT_GT(filter->width(), 40) << name;
        }
    }
}

} // namespace
} // namespace kavro::results

namespace kavro::results {
namespace {

TEST(ResultsWordsTest, TheWindowSpeaksRussianWhereTheSystemDoes) {
    // Keeps the current default locale: it is shared by the whole process, and later tests must
    // find it as it was.
    const QLocale saved;
    // The locale has to be set before the translations are installed, and these before the window
    // is built, so that its texts are already in Russian.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    ASSERT_TRUE(InstallTranslations());
    {
        // The window has a block of its own, so it is gone before the language changes back.
        ResultsWindow window;
        window.Open({}, {});
        EXPECT_EQ(window.windowTitle(), QStringLiteral(u"Kavro — результаты"));
        EXPECT_EQ(window.Tabs()->tabText(0), QStringLiteral(u"Прохождения"));
        EXPECT_EQ(ColumnTitles().front(), QStringLiteral(u"Дата и время"));
        window.resize(1024, 768);
        window.show();
        QCoreApplication::processEvents();
        // This test has no fixture and so no directory of its own; without the variable the
        // picture goes to the system's temporary directory.
        const QString grabs =
            qEnvironmentVariableIsSet("KAVRO_GRAB") ? qEnvironmentVariable("KAVRO_GRAB") : QDir::tempPath();
        EXPECT_TRUE(window.grab().save(grabs + QStringLiteral("/results-ru-1024x768.png")));
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_FALSE(InstallTranslations()) << "English is the source language";
    // Shows that the second call also took the Russian texts away, and that the titles are looked
    // up at each call and not kept from the first.
    EXPECT_EQ(ColumnTitles().front(), QStringLiteral("Date and time"));
    QLocale::setDefault(saved);
}

} // namespace
} // namespace kavro::results
