// The monitor's window on the offscreen platform: what a teacher sees at the usual screen sizes.
#include "MonitorWindow.h"
#include "CsvExport.h"
#include "MonitorOptions.h"
#include "RunTableModel.h"
#include "support/ExamFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kavro::monitor {
namespace {

// Fills a temporary MonitorStore with exam messages, opens a MonitorWindow over it and measures
// the laid-out table, then checks the same words and widths in Russian and the command-line
// program's output. The window tests share one order: store the runs, build the window, resize,
// show, let Qt process events, and only then read geometry. The language tests depend on
// process-wide state, the default QLocale and the installed translations, so that state is set
// before the window is built and put back at the end. The last test starts kavro-monitor as a
// separate process and steers its language through environment variables alone.
TEST(MonitorWindowTest, EveryColumnIsInSightAndAStoredMessageReachesItsRow) {
    QTemporaryDir dir;
    MonitorStore store(dir.filePath(QStringLiteral("monitor.sqlite")));
    // Ten minutes back leaves room for the offsets added below: the latest one is 65 seconds (i =
    // 35, its result), so no stored time lies in the future.
    const QDateTime at = QDateTime::currentDateTimeUtc().addSecs(-600);
    // The names stress the column: an ordinary one, one far too long for a narrow column, one that
    // looks like a formula and a short one.
    const char* const names[] = {"Иванов Иван", "Константинопольская Александра Владимировна", "=1+2", "Петров"};
    qint64 last = 0;
    for (int i = 0; i < 40; ++i) {
        // After the loop this holds the connection of the fortieth run, which receives the late
        // answer further down.
        last = store.OpenConnection(QStringLiteral("192.168.100.%1").arg(100 + i), at);
        store.StoreMessage(last,
                           QByteArray::fromStdString(test::Cp1251Text(std::string("INFO!!0@") + names[i % 4] +
                                                                      "@10А@Физика, механика и оптика@25@")),
                           at.addSecs(i));
        // Runs get between 0 and 25 answers. The last one, i = 39, gets 39 % 26 = 13, for
        // questions 0 to 12.
        for (int q = 0; q < i % 26; ++q)
            store.StoreMessage(last,
                               "ANSWER0@" + QByteArray::number(q) + "@" + QByteArray::number(q) + "@" +
                                   QByteArray::number(q % 3) + "@",
                               at.addSecs(i + q));
        // Every fifth run is finished, with marks from 2 to 5. Run 39 is not among them, so it is
        // still open for another answer.
        if (i % 5 == 0)
            store.StoreMessage(last, "RESULT0@" + QByteArray::number(2 + i % 4) + "@", at.addSecs(i + 30));
    }
    MonitorWindow window(store, QStringLiteral("Listening on port 2578"));
    for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
        window.resize(size);
        window.show();
        // Showing and resizing take effect through events; without this the widths below could
        // belong to the previous layout.
        QCoreApplication::processEvents();
        // With KAVRO_GRAB set to a directory, the window's picture is saved there for a look.
        if (qEnvironmentVariableIsSet("KAVRO_GRAB"))
            window.grab().save(qEnvironmentVariable("KAVRO_GRAB") +
                               QStringLiteral("/monitor-%1x%2.png").arg(size.width()).arg(size.height()));
        QTableView& table = window.Table();
        QHeaderView* header = table.horizontalHeader();
        // The sections together must not exceed the viewport, otherwise some columns could be
        // reached only by scrolling sideways.
        EXPECT_LE(header->length(), table.viewport()->width()) << size.width();
        EXPECT_GE(header->sectionSize(NameColumn), 110) << size.width();
        for (int column = 0; column < RunColumnCount; ++column)
            EXPECT_GE(header->sectionSize(column),
                      header->fontMetrics().horizontalAdvance(RunColumnTitles()[column]) + 8)
                << column << " at " << size.width();
    }
    // The latest runs are in sight.
    QTableView& table = window.Table();
    EXPECT_EQ(table.verticalScrollBar()->value(), table.verticalScrollBar()->maximum());

    // Question 30 is not among the 13 already answered, so it must raise the count and not replace
    // an answer.
    window.MessageStored(store.StoreMessage(last, "ANSWER0@30@30@1@", QDateTime::currentDateTimeUtc()));
    // Called directly, since no events are processed between storing the message and reading the
    // cell.
    window.ShowChanges();
    // The row is looked up by run id; the check relies on the last entry of Runs() being the run
    // opened last.
    const int row = window.Model().RowOf(store.Runs().back().Id);
    // 13 answers from the loop plus this one make 14; the 25 comes from the INFO message.
    EXPECT_EQ(window.Model().data(window.Model().index(row, AnsweredColumn)).toString(), QStringLiteral("14 of 25"));
}

// Every column wide enough for its title and for the longest text it holds, in the language in use.
void ExpectColumnsFit(MonitorWindow& window, const std::string& where) {
    // The window must already be shown and laid out at the size under test. Titles and texts are
    // fetched here, at call time, so they are measured in the language installed at that moment.
    QTableView& table = window.Table();
    QHeaderView* header = table.horizontalHeader();
    EXPECT_LE(header->length(), table.viewport()->width()) << where;
    EXPECT_GE(header->sectionSize(NameColumn), 110) << where;
    for (int column = 0; column < RunColumnCount; ++column)
        EXPECT_GE(header->sectionSize(column), header->fontMetrics().horizontalAdvance(RunColumnTitles()[column]) + 8)
            << column << " at " << where;
    // Cells and header may use different fonts, so cell texts are measured with the table's own
    // metrics.
    const QFontMetrics cells = table.fontMetrics();
    // The grade column shows a state in words while there is no mark. All four are measured
    // because the rows on screen need not include each of them.
    for (const RunState state :
         {RunState::InProgress, RunState::Unfinished, RunState::ConnectionLost, RunState::Interrupted})
        EXPECT_GE(header->sectionSize(GradeColumn), cells.horizontalAdvance(RunStateText(state)) + 8)
            << RunStateText(state).toStdString() << " at " << where;
    // 59 * 60 + 59 = 3599 seconds is the last value below an hour, with two digits in both minutes
    // and seconds.
    EXPECT_GE(header->sectionSize(LastMessageColumn), cells.horizontalAdvance(SinceText(59 * 60 + 59)) + 8) << where;
    EXPECT_GE(header->sectionSize(AnsweredColumn), cells.horizontalAdvance(AnsweredText(1024, 1024)) + 8) << where;
}

TEST(MonitorWordsTest, TheWindowSpeaksRussianWhereTheSystemDoes) {
    QTemporaryDir dir;
    MonitorStore store(dir.filePath(QStringLiteral("monitor.sqlite")));
    const QDateTime at = QDateTime::currentDateTimeUtc().addSecs(-20 * 60);
    // The three runs end up in different states: the first only introduces itself, the second gets
    // a result, the third closes without one.
    for (int i = 0; i < 3; ++i) {
        const qint64 connection = store.OpenConnection(QStringLiteral("192.168.100.%1").arg(101 + i), at);
        store.StoreMessage(connection,
                           QByteArray::fromStdString(test::Cp1251Text("INFO!!0@Константинопольская Александра@10А@"
                                                                      "Физика@25@")),
                           at);
        if (i == 1)
            store.StoreMessage(connection, "RESULT0@4@", at.addSecs(30));
        if (i == 2)
            store.CloseConnection(connection, at.addSecs(60));
    }
    // A default-constructed QLocale copies the current default, so it has to be taken before the
    // next line changes it.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    ASSERT_TRUE(InstallMonitorTranslations());
    {
        // Built after the translations are installed, so its texts come out in Russian, and
        // destroyed at the end of this block, before the language changes back.
        MonitorWindow window(store, QStringLiteral("status"));
        EXPECT_EQ(window.windowTitle(), QStringLiteral(u"Kavro — монитор"));
        const QAbstractItemModel& model = window.Model();
        EXPECT_EQ(model.headerData(NameColumn, Qt::Horizontal).toString(), QStringLiteral(u"Фамилия, имя"));
        EXPECT_EQ(model.headerData(LastMessageColumn, Qt::Horizontal).toString(), QStringLiteral(u"Сообщение"));
        const auto cell = [&](int row, int column) { return model.data(model.index(row, column)).toString(); };
        EXPECT_EQ(cell(0, GradeColumn), QStringLiteral(u"идёт"));
        EXPECT_EQ(cell(1, GradeColumn), QStringLiteral("4"));
        // Closed without a result and silent for about twenty minutes, long enough to count as
        // interrupted and no longer as a lost connection.
        EXPECT_EQ(cell(2, GradeColumn), QStringLiteral(u"прервано"));
        EXPECT_EQ(cell(0, AnsweredColumn), QStringLiteral(u"0 из 25"));
        // Only the minutes are compared, because the seconds depend on how long the test has been
        // running.
        EXPECT_TRUE(cell(0, LastMessageColumn).startsWith(QStringLiteral(u"20 мин ")))
            << cell(0, LastMessageColumn).toStdString();
        // No row is in this state, so its wording is checked directly.
        EXPECT_EQ(RunStateText(RunState::ConnectionLost), QStringLiteral(u"нет связи"));
        // The label is found by its object name, which the window has to keep.
        EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("RunCount"))->text(), QStringLiteral(u"прохождений: 3"));
        // The export is read by spreadsheets and scripts: its words stay English.
        const QByteArray csv = RunsCsv(store.Runs(), QDateTime::currentDateTimeUtc());
        EXPECT_TRUE(csv.contains("Workstation,Client,Group,Name,Subject,")) << csv.toStdString();
        EXPECT_TRUE(csv.contains(",in progress,")) << csv.toStdString();
        for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
            window.resize(size);
            window.show();
            QCoreApplication::processEvents();
            const QString grabs =
                qEnvironmentVariableIsSet("KAVRO_GRAB") ? qEnvironmentVariable("KAVRO_GRAB") : QDir::tempPath();
            EXPECT_TRUE(window.grab().save(
                grabs + QStringLiteral("/monitor-ru-%1x%2.png").arg(size.width()).arg(size.height())));
            ExpectColumnsFit(window, std::to_string(size.width()));
        }
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_FALSE(InstallMonitorTranslations()) << "English is the source language";
    // The titles must return to English as well, which shows that the Russian translation is no
    // longer in effect.
    EXPECT_EQ(RunColumnTitles().front(), QStringLiteral("Workstation"));
    QLocale::setDefault(saved);
}

// The command line follows the environment's language: the help, an error, the server's first line.
TEST(MonitorWordsTest, TheCommandLineSpeaksTheEnvironmentsLanguage) {
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("monitor.sqlite"));
    struct Case {
        const char* language;
        QStringList args;
        // The expected exit code; a negative value marks a server that does not exit by itself.
        int status;
        const char16_t* expected;
    } const cases[] = {
        {"ru", {QStringLiteral("--help")}, 0, u"Без окна: принимать и хранить"},
        {"en", {QStringLiteral("--help")}, 0, u"No window: listen and store"},
        {"ru", {QStringLiteral("--port"), QStringLiteral("x")}, 1, u"kavro-monitor: не номер порта: x"},
        {"ru",
         {QStringLiteral("export"), dir.filePath(QStringLiteral("runs.csv")), QStringLiteral("--database"),
          dir.filePath(QStringLiteral("none.sqlite"))},
         1,
         u"kavro-monitor: нет базы данных"},
        {"ru",
         {QStringLiteral("--headless"), QStringLiteral("--address"), QStringLiteral("127.0.0.1"),
          QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--database"), database},
         -1,
         u"kavro-monitor: приём на порту "},
    };
    for (const Case& c : cases) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // LC_ALL and LC_MESSAGES take precedence over LANG, so inherited values would decide the
        // language instead of the case.
        environment.remove(QStringLiteral("LC_ALL"));
        environment.remove(QStringLiteral("LC_MESSAGES"));
        environment.insert(QStringLiteral("LANG"), QString::fromLatin1(c.language) == QLatin1String("ru")
                                                       ? QStringLiteral("ru_RU.UTF-8")
                                                       : QStringLiteral("C.UTF-8"));
        environment.insert(QStringLiteral("LANGUAGE"), QString::fromLatin1(c.language));
        process.setProcessEnvironment(environment);
        // Errors go to a different stream than help; merging them lets one readAll() serve every
        // case.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(KAVRO_RUN_DIR "/kavro-monitor"), c.args);
        // The server case asks for port 0, which lets the system pick a free one, so its expected
        // text stops before the number.
        const QString expected = QString::fromUtf16(c.expected);
        QString output;
        // Up to 100 waits of 100 ms, about ten seconds in all, ending early at the first line
        // break.
        if (c.status < 0) {
            // A server runs until stopped: its first line is enough.
            for (int wait = 0; wait < 100 && !output.contains(u'\n'); ++wait) {
                process.waitForReadyRead(100);
                output += QString::fromUtf8(process.readAll());
            }
            process.kill();
            // Waits for the killed server to be gone before the temporary directory holding its
            // database is removed.
            process.waitForFinished(5000);
        } else {
            EXPECT_TRUE(process.waitForFinished(30000)) << c.args.join(u' ').toStdString();
            EXPECT_EQ(process.exitCode(), c.status) << c.args.join(u' ').toStdString();
            output = QString::fromUtf8(process.readAll());
        }
        EXPECT_TRUE(output.contains(expected)) << c.language << " " << c.args.join(u' ').toStdString() << ":\n"
                                               << output.toStdString();
    }
}

} // namespace
} // namespace kavro::monitor
