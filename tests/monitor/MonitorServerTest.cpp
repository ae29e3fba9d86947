// The listening end in process, against sockets of the test: what one peer may cost the monitor.
#include "MonitorServer.h"
#include "CsvExport.h"
#include "MonitorStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace kavro::monitor {
namespace {

// Server and client sockets share this thread, so the wait has to run the event loop; a blocking
// sleep would stop both ends. The condition is tested before the clock, so one that came true in
// the last round still counts.
bool WaitUntil(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

class MonitorServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        store = std::make_unique<MonitorStore>(dir.filePath(QStringLiteral("monitor.sqlite")));
        server = std::make_unique<MonitorServer>(*store);
        QString error;
        ASSERT_TRUE(server->Listen(QHostAddress::LocalHost, 0, error)) << error.toStdString();
    }

    /// A workstation from `from` (any address of 127/8); its NUMBER reply is read into `number`.
    std::unique_ptr<QTcpSocket> Connect(const char* from = "127.0.0.1") {
        auto socket = std::make_unique<QTcpSocket>();
        // The bound source address is what the server sees as the peer, which lets one machine
        // play several workstations.
        socket->bind(QHostAddress(QLatin1String(from)));
        socket->connectToHost(QHostAddress::LocalHost, server->Port());
        return socket;
    }
    // Stops waiting on a disconnect too, so a connection closed without a reply gives false at
    // once rather than after the timeout: the empty read does not start with NUMBER.
    static bool Numbered(QTcpSocket& socket) {
        return WaitUntil([&] {
                   return socket.bytesAvailable() > 0 || socket.state() == QAbstractSocket::UnconnectedState;
               }) &&
               socket.readAll().startsWith("NUMBER");
    }
    static bool Gone(QTcpSocket& socket) {
        return WaitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; });
    }

    // The order matters: members are destroyed last to first, so the server goes before the store
    // it was given, and the store before the directory that holds its database.
    QTemporaryDir dir;
    std::unique_ptr<MonitorStore> store;
    std::unique_ptr<MonitorServer> server;
};

TEST_F(MonitorServerTest, AStreamWithoutMessagesIsCutOffWithOneRowThatSaysSo) {
    auto socket = Connect();
    ASSERT_TRUE(Numbered(*socket));
    socket->write("INFO!!1@A@G@S@20@");
    // Ten megabytes without a separator, as fast as the socket takes them.
    const QByteArray block(256 * 1024, 'z');
    for (int i = 0; i < 40 && socket->state() == QAbstractSocket::ConnectedState; ++i) {
        socket->write(block);
        // Holds the next block back until less than one block is still buffered, so the test does
        // not pile everything up in its own memory. The result is ignored, since the loop
        // condition notices a cut-off.
        WaitUntil([&] { return socket->bytesToWrite() < block.size(); }, 2000);
    }
    ASSERT_TRUE(Gone(*socket));
    const std::vector<StoredMessage> messages = store->Messages();
    // At least the INFO, some of the endless text and the closing row. The upper bound shows that
    // 40 blocks do not become 40 rows.
    ASSERT_GE(messages.size(), 3u);
    ASSERT_LE(messages.size(), 6u);
    EXPECT_TRUE(messages.front().Parsed);
    EXPECT_EQ(messages.back().Kind, QStringLiteral("CLOSED"));
    EXPECT_TRUE(messages.back().Raw.contains("no message"));
    qsizetype kept = 0;
    for (const StoredMessage& m : messages)
        kept += m.Raw.size();
    EXPECT_LE(kept, 4 * MonitorStore::MaxRawKept);
    EXPECT_EQ(server->OpenConnections(), 0);
}

TEST_F(MonitorServerTest, NearTheLimitTheLongestIdleConnectionWithoutARunMakesRoom) {
    server->MaxConnections = 4;
    // A workstation in the middle of a long question: connected first, silent since its INFO.
    auto thinking = Connect();
    ASSERT_TRUE(Numbered(*thinking));
    thinking->write("INFO!!1@A@G@S@20@");
    // The others may connect only after this INFO is stored: until then this connection has no run
    // and, being the oldest, would be the one to go.
    ASSERT_TRUE(WaitUntil([&] { return store->MessageCount() == 1; }));
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 3; ++i) {
        idle.push_back(Connect());
        ASSERT_TRUE(Numbered(*idle.back())) << i;
    }
    // `thinking` and three idle connections fill the limit of 4. The fifth displaces idle[0] and
    // the sixth idle[1], leaving `thinking`, idle[2], `newcomer` and `another`.
    auto newcomer = Connect();
    ASSERT_TRUE(Numbered(*newcomer));
    EXPECT_TRUE(Gone(*idle[0]));
    auto another = Connect();
    ASSERT_TRUE(Numbered(*another));
    EXPECT_TRUE(Gone(*idle[1]));
    EXPECT_EQ(idle[2]->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(thinking->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(server->OpenConnections(), 4);
    thinking->write("ANSWER1@0@0@1@");
    ASSERT_TRUE(WaitUntil([&] { return store->MessageCount() == 2; }));
    EXPECT_EQ(store->Runs().at(0).Answered, 1);
}

TEST_F(MonitorServerTest, AWorkstationThatDiesMidRunIsLostAtOnceAndItsReturnContinuesTheRun) {
    std::vector<qint64> lost;
    QObject::connect(server.get(), &MonitorServer::ConnectionLost, [&](qint64 run) { lost.push_back(run); });
    auto killed = Connect();
    ASSERT_TRUE(Numbered(*killed));
    killed->write("INFO!!1@A@G@S@3@ANSWER1@0@0@1@");
    ASSERT_TRUE(WaitUntil([&] { return store->MessageCount() == 2; }));
    // As the system closes the sockets of a process killed with SIGKILL.
    killed->abort();
    ASSERT_TRUE(WaitUntil([&] { return !lost.empty(); }));
    const qint64 run = store->Runs().at(0).Id;
    EXPECT_EQ(lost, std::vector<qint64>{run});
    EXPECT_EQ(StateOf(*store->FindRun(run), QDateTime::currentDateTimeUtc()), RunState::ConnectionLost);

    auto back = Connect();
    ASSERT_TRUE(Numbered(*back));
    // Two messages were stored before and three come now, making five. The first answer repeats
    // the one sent before the loss, so the run counts 2 answers, not 3.
    back->write("INFO!!2@A@G@S@3@ANSWER2@0@0@1@ANSWER2@1@1@0@");
    ASSERT_TRUE(WaitUntil([&] { return store->MessageCount() == 5; }));
    ASSERT_EQ(store->RunCount(), 1u);
    EXPECT_EQ(store->FindRun(run)->Answered, 2);
    EXPECT_EQ(StateOf(*store->FindRun(run), QDateTime::currentDateTimeUtc()), RunState::InProgress);
}

TEST_F(MonitorServerTest, OneAddressCannotTakeTheConnectionsOfTheOthers) {
    server->MaxPerAddress = 2;
    std::vector<std::unique_ptr<QTcpSocket>> flood;
    for (int i = 0; i < 2; ++i) {
        flood.push_back(Connect("127.0.0.2"));
        ASSERT_TRUE(Numbered(*flood.back()));
    }
    auto refused = Connect("127.0.0.2");
    EXPECT_FALSE(Numbered(*refused));
    auto workstation = Connect("127.0.0.3");
    EXPECT_TRUE(Numbered(*workstation));
    // A closed connection gives its place back.
    flood[0]->disconnectFromHost();
    ASSERT_TRUE(WaitUntil([&] { return server->OpenConnections() == 2; }));
    auto again = Connect("127.0.0.2");
    EXPECT_TRUE(Numbered(*again));
}

} // namespace
} // namespace kavro::monitor
