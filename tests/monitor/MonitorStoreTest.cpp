#include "MonitorStore.h"

#include "CsvExport.h"
#include "MonitorMessage.h"
#include "support/ExamFiles.h"

#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace kavro::monitor {
namespace {

TEST(MonitorMessageTest, ReadsWellFormedMessagesAndRefusesShiftedOnes) {
    struct Case {
        const char* bytes;
        MessageKind kind;
        bool parsed;
    };
    const Case cases[] = {
        {"INFO!!7@Ivanov@10A@Physics@20@", MessageKind::Info, true},
        {"INFO!!7@Iva@nov@10A@Physics@20@", MessageKind::Info, false},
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
}

class MonitorStoreTest : public ::testing::Test {
protected:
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
                raw += QByteArray::fromStdString(test::Cp1251Text("Петров, \"Пётр\"@10А@Физика@3@"));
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
    EXPECT_EQ(runs[0].ClientNumber, first);
    EXPECT_EQ(runs[0].Name.toStdString(), "Петров, \"Пётр\"");
    EXPECT_EQ(runs[0].Group.toStdString(), "10А");
    EXPECT_EQ(runs[0].QuestionCount, 3);
    EXPECT_EQ(runs[0].Answered, 3);
    EXPECT_EQ(runs[0].Right, 1);
    EXPECT_EQ(runs[0].DontKnow, 1);
    EXPECT_EQ(runs[0].Grade, QStringLiteral("unfinished"));
    EXPECT_EQ(runs[0].LastMessageAt.secsTo(runs[0].StartedAt), -30);
    EXPECT_EQ(runs[1].Grade, QStringLiteral("4"));
    EXPECT_EQ(runs[1].QuestionCount, std::nullopt);
    EXPECT_EQ(runs[1].Answered, 1);

    const std::vector<StoredMessage> messages = store.Messages();
    ASSERT_EQ(messages.size(), 9u);
    EXPECT_EQ(messages[4].Raw, "garbage");
    EXPECT_FALSE(messages[4].Parsed);
    EXPECT_EQ(messages[4].Kind, QStringLiteral("UNKNOWN"));
    EXPECT_EQ(messages[4].RunId, runs[0].Id);
    EXPECT_GT(store.OpenConnection(QStringLiteral("10.0.0.7"), at), first + 1);

    const QByteArray csv = RunsCsv(runs);
    const QList<QByteArray> lines = csv.split('\n');
    ASSERT_EQ(lines.size(), 4); // header, two runs, and the empty rest after the last CR LF
    EXPECT_TRUE(lines[0].startsWith("workstation,client_number,group,name,"));
    EXPECT_EQ(lines[1].toStdString(), "10.0.0.5," + std::to_string(first) +
                                          ",10А,\"Петров, \"\"Пётр\"\"\",Физика,3,3,1,1,unfinished,"
                                          "2026-12-22T09:00:05.000Z,2026-12-22T09:00:35.000Z\r");
    EXPECT_TRUE(lines[3].isEmpty());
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
    EXPECT_EQ(cells[5], QStringLiteral("7 of 20"));
    EXPECT_EQ(cells[6], QStringLiteral("5"));
    EXPECT_EQ(cells[9], QStringLiteral("1 min 15 s ago"));
    run.QuestionCount.reset();
    EXPECT_EQ(RunRowTexts(run, at)[5], QStringLiteral("7 of ?"));
}

TEST_F(MonitorStoreTest, AnUnusableDatabaseIsReportedNotCrashedOn) {
    EXPECT_THROW(MonitorStore(dir.filePath(QStringLiteral("missing/dir/x.sqlite"))), std::runtime_error);
}

} // namespace
} // namespace kavro::monitor
