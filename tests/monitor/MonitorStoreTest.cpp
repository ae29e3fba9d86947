/*
 * Checks how raw workstation messages are parsed, gathered into runs in an SQLite file, and shown
 * as table cells or CSV. Most store tests follow one path: OpenConnection gives an id,
 * StoreMessage files each message under a run and returns that run's id, and CloseConnection
 * reports the run it cut off. Many then open a second MonitorStore on the same file, so that what
 * was kept in memory is compared with what is rebuilt from disk. Times are passed in, so long
 * silences need no waiting.
 */
#include "MonitorStore.h"

#include "CsvExport.h"
#include "MonitorMessage.h"
#include "net/ResultMessages.h"
#include "support/ExamFiles.h"
#include "texts/Cp1251.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <tuple>

namespace kavro::monitor {
namespace {

using test::Cp1251Text;

TEST(MonitorMessageTest, ReadsWellFormedMessagesAndRefusesShiftedOnes) {
    struct Case {
        const char* bytes;
        MessageKind kind;
        bool parsed;
    };
    // The kind comes from the leading word even when the rest is refused, so a damaged ANSWER
    // still reports Answer. In an INFO the last three fields are group, subject and count, and the
    // name is all that lies before them: "Iva@nov" passes, while a missing field or a count of "x"
    // does not. An answer ending in 2 is accepted and one ending in 3 refused, and the closing "@"
    // is required.
    const Case cases[] = {
        {"INFO!!7@Ivanov@10A@Physics@20@", MessageKind::Info, true},
        {"INFO!!7@Iva@nov@10A@Physics@20@", MessageKind::Info, true},
        {"INFO!!7@10A@Physics@20@", MessageKind::Info, false},
        {"INFO!!7@Ivanov@10A@Physics@x@", MessageKind::Info, false},
        {"ANSWER-3@12@0@2@", MessageKind::Answer, true},
        {"ANSWER3@12@0@3@", MessageKind::Answer, false},
        {"ANSWER3@12@0@1", MessageKind::Answer, false},
        {"ANSWER 3@12@0@1@", MessageKind::Answer, false},
        {"RESULT3@5@", MessageKind::Result, true},
        {"RESULT3@Not Fin@", MessageKind::Result, true},
        {"RESULT3@five@", MessageKind::Result, false},
        {"DISCON3@", MessageKind::Discon, true},
        {"DISCON3@@", MessageKind::Discon, false},
        {"NUMBER3", MessageKind::Unknown, false},
        {"", MessageKind::Unknown, false},
    };
    for (const Case& c : cases) {
        const MonitorMessage m = ParseMonitorMessage(c.bytes);
        EXPECT_EQ(m.Kind, c.kind) << c.bytes;
        EXPECT_EQ(m.Parsed, c.parsed) << c.bytes;
    }
    const MonitorMessage info = ParseMonitorMessage("INFO!!7@Ivanov@10A@Physics@20@");
    EXPECT_EQ(info.ClientNumber, 7);
    EXPECT_EQ(info.Name, "Ivanov");
    EXPECT_EQ(info.Group, "10A");
    EXPECT_EQ(info.Subject, "Physics");
    EXPECT_EQ(info.QuestionCount, 20);

    // The workstation's own INFO for names with "@": the name takes every extra field.
    for (const char* name : {"ivanov@school", "@", "a@@b@", ""}) {
        // Sender and reader are checked against each other here rather than against a fixed
        // string. An empty name must come back empty from a message that still counts as parsed.
        const std::string sent = InfoMessage(12, name, Cp1251Text("10А"), Cp1251Text("Физика"), 30);
        const MonitorMessage m = ParseMonitorMessage(QByteArray::fromStdString(sent));
        ASSERT_TRUE(m.Parsed) << sent;
        EXPECT_EQ(m.ClientNumber, 12);
        EXPECT_EQ(m.Name, name);
        EXPECT_EQ(m.Group, Cp1251Text("10А"));
        EXPECT_EQ(m.Subject, Cp1251Text("Физика"));
        EXPECT_EQ(m.QuestionCount, 30);
    }
}

class MonitorStoreTest : public ::testing::Test {
protected:
    // The same file for each store of one test, so constructing a second MonitorStore reads back
    // what the first one wrote.
    QString Path() const { return dir.filePath(QStringLiteral("monitor.sqlite")); }
    QTemporaryDir dir;
    QDateTime at = QDateTime(QDate(2026, 12, 22), QTime(9, 0), Qt::UTC);
};

TEST_F(MonitorStoreTest, RunsAddUpTheirMessagesAndSurviveAReopenWithNumbersNeverReused) {
    qint64 first = 0;
    {
        MonitorStore store(Path());
        first = store.OpenConnection(QStringLiteral("10.0.0.5"), at);
        for (const char* m : {"INFO!!0@", "ANSWER0@0@0@1@", "ANSWER0@1@1@2@", "ANSWER0@2@2@0@", "garbage",
                              "RESULT0@Not Fin@", "DISCON0@"}) {
            QByteArray raw = m;
            if (raw == "INFO!!0@")
                raw += QByteArray::fromStdString(Cp1251Text("Петров, \"Пётр\"@10А@Физика@3@"));
            // `at` itself moves on by 5 seconds a message, so the close and the second connection
            // below happen at the time of the last one.
            store.StoreMessage(first, raw, at = at.addSecs(5));
        }
        store.CloseConnection(first, at);
        // A run whose INFO never came still counts its answers.
        const qint64 late = store.OpenConnection(QStringLiteral("10.0.0.6"), at);
        store.StoreMessage(late, "ANSWER0@4@0@1@", at);
        store.StoreMessage(late, "RESULT0@4@", at);
    }
    MonitorStore store(Path());
    const std::vector<RunRecord> runs = store.Runs();
    ASSERT_EQ(runs.size(), 2u);
    // The INFO carries client number 0, yet the run shows the number OpenConnection gave out.
    EXPECT_EQ(runs[0].ClientNumber, first);
    EXPECT_EQ(runs[0].Name.toStdString(), "Петров, \"Пётр\"");
    EXPECT_EQ(runs[0].Group.toStdString(), "10А");
    EXPECT_EQ(runs[0].QuestionCount, 3);
    // The answers end in 1, 2 and 0, for right, don't know and wrong: three answers, one of each.
    EXPECT_EQ(runs[0].Answered, 3);
    EXPECT_EQ(runs[0].Right, 1);
    EXPECT_EQ(runs[0].DontKnow, 1);
    EXPECT_EQ(runs[0].Grade, QStringLiteral("unfinished"));
    // INFO came at 5 seconds and DISCON, the seventh message, at 35. The difference is negative
    // because secsTo counts from the later time to the earlier.
    EXPECT_EQ(runs[0].LastMessageAt.secsTo(runs[0].StartedAt), -30);
    EXPECT_EQ(runs[1].Grade, QStringLiteral("4"));
    EXPECT_EQ(runs[1].QuestionCount, std::nullopt);
    EXPECT_EQ(runs[1].Answered, 1);

    const std::vector<StoredMessage> messages = store.Messages();
    // Seven messages on the first connection and two on the second. The unreadable one is kept
    // too, in its place and with the run it arrived in.
    ASSERT_EQ(messages.size(), 9u);
    EXPECT_EQ(messages[4].Raw, "garbage");
    EXPECT_FALSE(messages[4].Parsed);
    EXPECT_EQ(messages[4].Kind, QStringLiteral("UNKNOWN"));
    EXPECT_EQ(messages[4].RunId, runs[0].Id);
    // `first` and `first` + 1 were given out before the reopen, so the next number must lie beyond
    // both.
    EXPECT_GT(store.OpenConnection(QStringLiteral("10.0.0.7"), at), first + 1);

    EXPECT_EQ(messages[8].Raw, "RESULT0@4@");
}

TEST_F(MonitorStoreTest, AWorkstationThatComesBackContinuesItsRunAndWhatItSendsAgainCountsOnce) {
    const QByteArray info = QByteArray::fromStdString(Cp1251Text("INFO!!1@Иванов@10А@Физика@3@"));
    qint64 runId = 0;
    {
        MonitorStore store(Path());
        const qint64 first = store.OpenConnection(QStringLiteral("10.0.0.5"), at);
        runId = store.StoreMessage(first, info, at).RunId;
        store.StoreMessage(first, "ANSWER1@0@0@1@", at.addSecs(10));
        store.StoreMessage(first, "ANSWER1@2@1@0@", at.addSecs(20));
        // The workstation is killed: the row says so at once, not ten minutes later.
        EXPECT_EQ(store.CloseConnection(first, at.addSecs(21)), runId);
        const RunRecord* lost = store.FindRun(runId);
        ASSERT_NE(lost, nullptr);
        EXPECT_EQ(StateOf(*lost, at.addSecs(22)), RunState::ConnectionLost);
        EXPECT_EQ(RunRowTexts(*lost, at.addSecs(22))[GradeColumn], QStringLiteral("connection lost"));
        // Silence is counted from the last message at 20 seconds, not from the close at 21. Past
        // the limit, Interrupted takes the place of ConnectionLost.
        EXPECT_EQ(StateOf(*lost, at.addSecs(20 + InterruptedAfterSeconds + 1)), RunState::Interrupted);
    }
    // A monitor started again on the database knows the run was lost, and lets its workstation take
    // it up again: the run from its start, then what is new.
    MonitorStore store(Path());
    ASSERT_EQ(store.RunCount(), 1u);
    EXPECT_TRUE(RunsCsv(store.Runs(), at.addSecs(30)).contains(",connection lost,"));
    const qint64 second = store.OpenConnection(QStringLiteral("10.0.0.5"), at.addSecs(40));
    std::vector<qint64> runsOfMessages;
    // The new connection uses client number 2, so the INFO is renumbered below. The first two
    // answers repeat the earlier ones; only the third is new.
    for (QByteArray m : {info, QByteArray("ANSWER2@0@0@1@"), QByteArray("ANSWER2@2@1@0@"), QByteArray("ANSWER2@1@2@2@"),
                         QByteArray("RESULT2@4@"), QByteArray("DISCON2@")}) {
        if (m.startsWith("INFO"))
            m.replace("INFO!!1", "INFO!!2");
        runsOfMessages.push_back(store.StoreMessage(second, m, at.addSecs(41)).RunId);
    }
    EXPECT_EQ(runsOfMessages, std::vector<qint64>(6, runId));
    // CloseConnection returns the run that the close cut off, or 0 when there is none, as for this
    // run with its result.
    EXPECT_EQ(store.CloseConnection(second, at.addSecs(42)), 0) << "closed after its result";
    // Looks at the live store and at another freshly opened on the same file, so totals kept in
    // memory and totals read from the database must agree.
    for (const RunRecord& run : {store.Runs().at(0), MonitorStore(Path()).Runs().at(0)}) {
        EXPECT_EQ(run.Id, runId);
        EXPECT_EQ(run.Answered, 3);
        EXPECT_EQ(run.Right, 1);
        EXPECT_EQ(run.DontKnow, 1);
        EXPECT_EQ(run.Grade, QStringLiteral("4"));
        EXPECT_FALSE(run.ConnectionLost);
    }
    EXPECT_EQ(store.RunCount(), 1u);
    // Three messages before the loss and six after. Repeats are left out of the run's totals, not
    // out of the message log.
    EXPECT_EQ(store.MessageCount(), 9) << "every message is kept as it came";
}

TEST_F(MonitorStoreTest, OnlyTheSameUnfinishedRunOfTheSameWorkstationIsTakenUpAgain) {
    MonitorStore store(Path());
    qint64 connection = 0;
    // Each call comes over a new connection, whose id is left in `connection` for the caller; the
    // return value is the run the message was put in.
    const auto run = [&](const char* address, const QByteArray& message, const QDateTime& when) {
        connection = store.OpenConnection(QLatin1String(address), when);
        return store.StoreMessage(connection, message, when).RunId;
    };
    // Cut off without a close: its connection still looks open to the monitor.
    const qint64 original = run("10.0.0.5", "INFO!!1@A@G@S@20@", at);
    const qint64 cutOff = connection;
    const qint64 done = run("10.0.0.6", "INFO!!2@B@G@S@20@", at);
    store.StoreMessage(connection, "RESULT2@5@", at);
    ASSERT_EQ(store.FindRun(done)->Grade, QStringLiteral("5"));
    struct Case {
        const char* address;
        const char* info;
        qint64 secondsLater;
        bool resumed;
    };
    // Each of the first five rows differs from the original run in one thing, so none may continue
    // it. The last row is past the time limit whether that is counted from the start of the run or
    // from the message the row before it sent at 5 seconds.
    const Case cases[] = {
        {"10.0.0.7", "INFO!!3@A@G@S@20@", 5, false},  // another workstation
        {"10.0.0.5", "INFO!!3@A2@G@S@20@", 5, false}, // another examinee
        {"10.0.0.5", "INFO!!3@A@G2@S@20@", 5, false},
        {"10.0.0.5", "INFO!!3@A@G@S2@20@", 5, false},
        {"10.0.0.5", "INFO!!3@A@G@S@21@", 5, false},
        {"10.0.0.6", "INFO!!3@B@G@S@20@", 5, false}, // that run has its result: a new one
        {"10.0.0.5", "INFO!!3@A@G@S@20@", 5, true},
        {"10.0.0.5", "INFO!!3@A@G@S@20@", MonitorStore::ResumableForSeconds + 10, false},
    };
    qint64 resuming = 0;
    for (const Case& c : cases) {
        const qint64 id = run(c.address, c.info, at.addSecs(c.secondsLater));
        EXPECT_EQ(id == original, c.resumed) << c.address << " " << c.info << " " << c.secondsLater;
        EXPECT_NE(id, done) << c.info;
        // The last row overwrites `connection`, so the one that took up the run is remembered for
        // the close below.
        if (id == original)
            resuming = connection;
    }
    // The connection the cut left behind closes at last: the run goes on over the new one.
    EXPECT_EQ(store.CloseConnection(cutOff, at.addSecs(60)), 0);
    EXPECT_TRUE(store.FindRun(original)->ConnectionOpen);
    EXPECT_EQ(store.CloseConnection(resuming, at.addSecs(61)), original);
    EXPECT_TRUE(store.FindRun(original)->ConnectionLost);
}

TEST_F(MonitorStoreTest, AnExamineeWhoStartsTheSameExamAfreshGetsARunOfTheirOwnOnceAnAnswerDiffers) {
    qint64 old = 0;
    qint64 fresh = 0;
    // In memory as in the database: the old run as it was, the new one with all it sent.
    const auto check = [&](const MonitorStore& store) {
        const RunRecord* before = store.FindRun(old);
        const RunRecord* after = store.FindRun(fresh);
        ASSERT_TRUE(before && after);
        // Answered, right, don't know. The old run keeps its answers ending in 1 and 0, giving 2,
        // 1, 0; the new one has 1, 1 and 2, giving 3, 2, 1.
        EXPECT_EQ(std::make_tuple(before->Answered, before->Right, before->DontKnow), std::make_tuple(2, 1, 0));
        EXPECT_EQ(std::make_tuple(after->Answered, after->Right, after->DontKnow), std::make_tuple(3, 2, 1));
        EXPECT_TRUE(before->ConnectionLost);
        // The start is the time of the new connection's INFO, although the run was split off only
        // by the answer at 50 seconds.
        EXPECT_EQ(after->StartedAt, at.addSecs(30));
    };
    {
        MonitorStore store(Path());
        const qint64 killed = store.OpenConnection(QStringLiteral("10.0.0.5"), at);
        old = store.StoreMessage(killed, "INFO!!1@A@G@S@3@", at).RunId;
        store.StoreMessage(killed, "ANSWER1@0@0@1@", at);
        store.StoreMessage(killed, "ANSWER1@1@1@0@", at);
        store.CloseConnection(killed, at.addSecs(1));
        // The workstation was started again: the same examinee, the same exam, from its first question.
        const qint64 again = store.OpenConnection(QStringLiteral("10.0.0.5"), at.addSecs(30));
        EXPECT_EQ(store.StoreMessage(again, "INFO!!2@A@G@S@3@", at.addSecs(30)).RunId, old);
        EXPECT_EQ(store.StoreMessage(again, "ANSWER2@0@0@1@", at.addSecs(40)).RunId, old) << "the same so far";
        // Matches the old run's second answer except for the last field, 1 where that one had 0.
        // Until this message the connection could pass for a continuation; now it gets its own
        // run, and OtherRunId names the one it leaves.
        const StoredMessage differs = store.StoreMessage(again, "ANSWER2@1@1@1@", at.addSecs(50));
        fresh = differs.RunId;
        EXPECT_NE(fresh, old);
        EXPECT_EQ(differs.OtherRunId, old) << "the old run's row changes too";
        store.StoreMessage(again, "ANSWER2@2@2@2@", at.addSecs(60));
        check(store);
    }
    MonitorStore store(Path());
    ASSERT_EQ(store.RunCount(), 2u);
    check(store);
    // The new connection's INFO and first answer were reported under the old run when they came;
    // after the split they must belong to the new one. Connection 1 is the first of the empty
    // database.
    for (const StoredMessage& m : store.Messages())
        EXPECT_EQ(m.RunId, m.ConnectionId == 1 ? old : fresh) << m.Raw.toStdString();
}

TEST_F(MonitorStoreTest, ADatabaseOfTheFirstReleaseIsReadAndTakesTheNewMarks) {
    {
        // The tables as the first release made them, with a run in the middle of its questions.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("first-release"));
        db.setDatabaseName(Path());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // These tables have no column of their own for a lost run, yet the loss below must survive
        // another opening, so the store has to cope with the older layout itself. The connection
        // row has no closing time, as when a monitor stops without closing it.
        for (const char* sql :
             {"CREATE TABLE connections (id INTEGER PRIMARY KEY AUTOINCREMENT, address TEXT NOT NULL, "
              "opened_at TEXT NOT NULL, closed_at TEXT)",
              "CREATE TABLE runs (id INTEGER PRIMARY KEY AUTOINCREMENT, connection_id INTEGER NOT NULL, "
              "address TEXT NOT NULL, client_number INTEGER NOT NULL, group_name TEXT NOT NULL, name TEXT NOT "
              "NULL, subject TEXT NOT NULL, question_count INTEGER, started_at TEXT NOT NULL)",
              "CREATE TABLE messages (id INTEGER PRIMARY KEY AUTOINCREMENT, connection_id INTEGER NOT NULL, "
              "run_id INTEGER, received_at TEXT NOT NULL, kind TEXT NOT NULL, parsed INTEGER NOT NULL, raw BLOB "
              "NOT NULL, mark TEXT, outcome TEXT)",
              "INSERT INTO connections VALUES (1, '10.0.0.5', '2026-12-22T09:00:00.000Z', NULL)",
              "INSERT INTO runs VALUES (1, 1, '10.0.0.5', 1, 'G', 'A', 'S', 2, '2026-12-22T09:00:00.000Z')",
              "INSERT INTO messages VALUES (1, 1, 1, '2026-12-22T09:00:00.000Z', 'INFO', 1, 'INFO!!1@A@G@S@2@', "
              "NULL, NULL)",
              "INSERT INTO messages VALUES (2, 1, 1, '2026-12-22T09:00:05.000Z', 'ANSWER', 1, 'ANSWER1@1@0@1@', "
              "'1', NULL)"})
            ASSERT_TRUE(q.exec(QLatin1String(sql))) << sql << " " << q.lastError().text().toStdString();
    }
    // The braces above end the lives of `db` and `q` first: Qt expects no handle or query to be in
    // use when a connection is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("first-release"));
    {
        MonitorStore store(Path());
        ASSERT_EQ(store.RunCount(), 1u);
        EXPECT_EQ(store.Runs().at(0).Answered, 1);
        EXPECT_FALSE(store.Runs().at(0).ConnectionLost);
        // Its workstation comes back after the upgrade; its answer from before is known.
        const qint64 connection = store.OpenConnection(QStringLiteral("10.0.0.5"), at.addSecs(30));
        EXPECT_EQ(store.StoreMessage(connection, "INFO!!2@A@G@S@2@", at.addSecs(30)).RunId, 1);
        store.StoreMessage(connection, "ANSWER2@1@0@1@", at.addSecs(30));
        EXPECT_EQ(store.CloseConnection(connection, at.addSecs(31)), 1);
    }
    MonitorStore store(Path());
    EXPECT_EQ(store.Runs().at(0).Answered, 1);
    EXPECT_TRUE(store.Runs().at(0).ConnectionLost);
}

TEST_F(MonitorStoreTest, TheExportOpensInASpreadsheetWithTheRightLettersAndNoFormula) {
    RunRecord run;
    run.Address = QStringLiteral("10.0.0.5");
    run.ClientNumber = 4;
    run.Group = QStringLiteral("10А");
    // A cell starting with "=" would be taken for a formula, so the export puts an apostrophe
    // before it; the quotes inside are doubled, as CSV requires.
    run.Name = QStringLiteral("=HYPERLINK(\"http://x\")");
    run.Subject = QStringLiteral("Физика\r\nМеханика");
    run.QuestionCount = 3;
    run.Answered = 3;
    run.Right = 2;
    run.DontKnow = 0;
    run.Grade = QStringLiteral("4");
    run.StartedAt = at;
    run.LastMessageAt = at.addSecs(95);
    RunRecord odd = run;
    // The length covers all 8 bytes: "-2", the escape byte, "[31m" and 0x98, which has no
    // character in code page 1251. The escape comes out as a visible symbol and 0x98 as the
    // replacement character.
    odd.Name = FromCp1251(std::string_view("-2\x1B[31m\x98", 8));
    odd.Grade.clear();
    odd.QuestionCount.reset();
    odd.Answered = 1;
    odd.Right = 0;
    odd.DontKnow = 1;
    const QByteArray csv = RunsCsv({run, odd}, at.addSecs(100), QTimeZone("Europe/Moscow"));
    // The UTF-8 byte order mark tells a spreadsheet how to read the letters; its three bytes are
    // skipped before splitting.
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    const QList<QByteArray> lines = csv.mid(3).split('\n');
    ASSERT_EQ(lines.size(), 4); // header, two runs, and the empty rest after the last CR LF
    EXPECT_EQ(lines[0].toStdString(), "Workstation,Client,Group,Name,Subject,Questions,Answered,Right,Wrong,"
                                      "Don't know,Percent,Grade,State,Started,Last message\r");
    // Wrong is 3 - 2 - 0 = 1. The percentage for 2 of 3 is cut to 66, not rounded to 67. The line
    // break in the subject becomes one space, and 09:00 UTC becomes 12:00 in the zone passed in.
    EXPECT_EQ(lines[1].toStdString(), "10.0.0.5,4,10А,\"'=HYPERLINK(\"\"http://x\"\")\",Физика Механика,3,3,2,1,0,"
                                      "66,4,finished,2026-12-22T12:00:00+03:00,2026-12-22T12:01:35+03:00\r");
    // Without a question count, that cell and the percentage stay empty. The one answer was don't
    // know, so right and wrong are both 0. A leading "-" gets the apostrophe as well.
    EXPECT_EQ(lines[2].toStdString(), "10.0.0.5,4,10А,'-2␛[31m�,Физика Механика,,1,0,0,1,,,in progress,"
                                      "2026-12-22T12:00:00+03:00,2026-12-22T12:01:35+03:00\r");
    EXPECT_TRUE(lines[3].isEmpty());
    // The window shows the same replacements.
    EXPECT_EQ(RunRowTexts(odd, at)[NameColumn], QStringLiteral(u"-2\u241B[31m\uFFFD"));
}

TEST_F(MonitorStoreTest, ARunCutOffByAKilledMonitorIsInterruptedAfterItsSilence) {
    {
        MonitorStore store(Path());
        const qint64 connection = store.OpenConnection(QStringLiteral("10.0.0.5"), at);
        store.StoreMessage(connection, "INFO!!1@A@G@S@20@", at);
        store.StoreMessage(connection, "ANSWER1@0@0@1@", at.addSecs(10));
        // A long question with the connection open is thinking, not interruption.
        const RunRecord open = store.Runs().at(0);
        EXPECT_TRUE(open.ConnectionOpen);
        EXPECT_EQ(StateOf(open, at.addSecs(3 * 3600)), RunState::InProgress);
        // The monitor is killed here: the connection is never closed.
    }
    // CloseConnection was never called, and the new store must not take the old connection for a
    // live one, or the run would stay in progress however long the silence.
    MonitorStore store(Path());
    const RunRecord run = store.Runs().at(0);
    const QDateTime silent = run.LastMessageAt.addSecs(InterruptedAfterSeconds);
    // Silence of exactly the limit still counts as in progress; one second more is interrupted.
    EXPECT_EQ(StateOf(run, silent), RunState::InProgress);
    EXPECT_EQ(StateOf(run, silent.addSecs(1)), RunState::Interrupted);
    EXPECT_EQ(RunRowTexts(run, silent.addSecs(1))[GradeColumn], QStringLiteral("interrupted"));
    EXPECT_TRUE(RunsCsv({run}, silent.addSecs(1)).contains(",interrupted,"));
}

TEST_F(MonitorStoreTest, TheTableShowsProgressGradeAndAge) {
    RunRecord run;
    run.Address = QStringLiteral("10.0.0.5");
    run.ClientNumber = 4;
    run.QuestionCount = 20;
    run.Answered = 7;
    run.Right = 5;
    run.LastMessageAt = at;
    const QStringList cells = RunRowTexts(run, at.addSecs(75));
    ASSERT_EQ(cells.size(), RunColumnTitles().size());
    EXPECT_EQ(cells[AnsweredColumn], QStringLiteral("7 of 20"));
    EXPECT_EQ(cells[RightColumn], QStringLiteral("5"));
    EXPECT_EQ(cells[WrongColumn], QStringLiteral("2"));
    // Measured against all 20 questions: 5 of 20 is 25%, whatever the 7 answered so far.
    EXPECT_EQ(cells[PercentColumn], QStringLiteral("25%"));
    EXPECT_EQ(cells[LastMessageColumn], QStringLiteral("1 min 15 s ago"));
    run.QuestionCount.reset();
    EXPECT_EQ(RunRowTexts(run, at)[AnsweredColumn], QStringLiteral("7 of ?"));
    EXPECT_EQ(RunRowTexts(run, at)[PercentColumn], QString());
}

TEST_F(MonitorStoreTest, AnUnusableDatabaseIsReportedNotCrashedOn) {
    // SQLite does not create missing directories, so the file cannot be opened, and the
    // constructor has to throw something its caller can catch.
    EXPECT_THROW(MonitorStore(dir.filePath(QStringLiteral("missing/dir/x.sqlite"))), std::runtime_error);
}

} // namespace
} // namespace kavro::monitor
