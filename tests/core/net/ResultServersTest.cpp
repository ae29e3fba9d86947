/*
 * Drives the client that reports exam runs to up to three servers against fake servers on
 * loopback, and checks the exact bytes received, the indicator of a slot, the number of waits and
 * the retry delays. A run goes in a fixed order: Configure hands over the settings, Reset clears
 * the former run, OpenConnections sends INFO, ReportAnswer sends ANSWER, and SendResult ends with
 * RESULT and DISCON. A number that the server sends back in a NUMBER reply shows up in the
 * messages written after it arrives. Network traffic is asynchronous, so tests wait with WaitFor
 * or WaitClosed before they compare received text.
 */
#include "net/ResultServers.h"
#include "util/Waiting.h"

#include "net/ResultMessages.h"
#include "support/ExamFiles.h"
#include "support/FakeResultServer.h"

#include "util/FileBackends.h"

#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

namespace kavro {
namespace {

using test::FakeResultServer;
using test::WaitFor;

// The client with its waits counted; slots point at 127.0.0.1 on the test's own port.
class ResultServersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The replacement still pauses for the requested time, so counting the waits does not
        // change the timing of a run.
        client.Wait = [this](int ms) {
            ++waits;
            Pause(ms);
        };
        client.ConversionError = [this](const std::string& message) { conversionErrors.push_back(message); };
        client.Port = server.Port();
    }

    // The conditional expressions yield references to the settings fields, so the assignment
    // writes to the chosen one; any slot other than 1 or 2 lands on the third. Settings stay in
    // the fixture, so a second call adds slots to those already enabled.
    void Enable(std::initializer_list<int> enabled, const std::string& address = "127.0.0.1") {
        for (int slot : enabled) {
            (slot == 1   ? settings.ServerEnabled1
             : slot == 2 ? settings.ServerEnabled2
                         : settings.ServerEnabled3) = true;
            (slot == 1   ? settings.ServerAddress1
             : slot == 2 ? settings.ServerAddress2
                         : settings.ServerAddress3) = address;
        }
        client.Configure(settings);
    }

    // A run of three questions: INFO, three answers, the grade.
    void WholeRun(const std::string& name = "Иванов") {
        // The subject carries leading blanks and a line end on purpose: the expected INFO holds
        // only the bare word, so the client has to trim it.
        client.Reset();
        client.OpenConnections(test::Cp1251Text(name), test::Cp1251Text("10А"), test::Cp1251Text("  Физика\r\n"), 3);
        // The three arguments appear in the message in this order after the client number: 12, 0
        // and '1' become "ANSWER0@12@0@1@" while the number is 0.
        client.ReportAnswer(12, 0, '1');
        client.ReportAnswer(3, 1, '0');
        client.ReportAnswer(7, 2, '2');
        client.SendResult("@5@");
    }

    // Declared before the client, so it is destroyed after it and still listens while the client
    // shuts down.
    FakeResultServer server;
    ExamSettings settings;
    ResultServers client;
    // Counts calls of client.Wait. Tests set it back to 0 to measure a single phase of a run.
    int waits = 0;
    std::vector<std::string> conversionErrors;
};

TEST_F(ResultServersTest, AWholeRunSendsExactlyTheFiveKindsOfMessageInOrder) {
    Enable({1});
    WholeRun();
    ASSERT_TRUE(server.WaitClosed());
    // The result text brings its own separators: "@5@" placed after "RESULT0" gives "RESULT0@5@",
    // and DISCON follows directly.
    EXPECT_EQ(server.Received(), test::Cp1251Text("INFO!!0@Иванов@10А@Физика@3@") +
                                     "ANSWER0@12@0@1@ANSWER0@3@1@0@ANSWER0@7@2@2@RESULT0@5@DISCON0@");
    // One wait comes after connecting and one at the end of the run; the answers in between add
    // none.
    EXPECT_EQ(waits, 2);
    EXPECT_EQ(client.Indicator(1), ServerIndicator::Red) << "closed after the result";
    EXPECT_TRUE(client.Enabled(1));
    EXPECT_FALSE(client.RetryPending(1)) << "its own close is no loss";
    EXPECT_EQ(client.Indicator(2), ServerIndicator::Hidden);
}

TEST_F(ResultServersTest, OnlyEnabledSlotsReceiveAndEachHasItsOwnWaits) {
    // Slot 3 on a second loopback address at the same port; slot 2 has an address but is off.
    FakeResultServer third(QHostAddress(QStringLiteral("127.0.0.2")), server.Port());
    if (!third.Listening())
        GTEST_SKIP() << "127.0.0.2 is not usable here";
    settings.ServerEnabled1 = settings.ServerEnabled3 = true;
    settings.ServerAddress1 = settings.ServerAddress2 = "127.0.0.1";
    settings.ServerAddress3 = "127.0.0.2";
    client.Configure(settings);
    WholeRun("A");
    ASSERT_TRUE(server.WaitClosed());
    ASSERT_TRUE(third.WaitClosed());
    const std::string expected = "INFO!!0@A@" + test::Cp1251Text("10А@Физика") +
                                 "@3@ANSWER0@12@0@1@ANSWER0@3@1@0@ANSWER0@7@2@2@RESULT0@5@DISCON0@";
    EXPECT_EQ(server.Received(), expected);
    EXPECT_EQ(third.Received(), expected);
    // Slot 2 points at the same address as slot 1, so a connection opened for it by mistake would
    // be counted here as a second one.
    EXPECT_EQ(server.Connections().size(), 1u) << "slot 2 is off: no connection";
    EXPECT_EQ(waits, 4) << "two waits at the start, two at the end";
}

TEST_F(ResultServersTest, NumberWithinTheWaitGoesIntoInfoALaterOneIntoTheAnswers) {
    Enable({1});
    server.reply = FakeResultServer::Reply::OnConnect;
    server.replyBytes = "NUMBER5";
    WholeRun("A");
    ASSERT_TRUE(server.WaitClosed(0));
    // Without a reply in time this would read "INFO!!0@A", as in the plain run.
    EXPECT_EQ(server.Received(0).substr(0, 9), "INFO!!5@A");
    EXPECT_EQ(client.ClientNumber(1), 5);

    // The next server answers only after INFO: INFO keeps the old number, ANSWER has the new one.
    server.reply = FakeResultServer::Reply::AfterFirstBytes;
    server.replyBytes = "NUMBER -12";
    client.Reset();
    client.OpenConnections("B", "g", "s", 2);
    // The answer must not be reported before the number is in, or it would go out with the old 5
    // instead of -12.
    ASSERT_TRUE(WaitFor([&] { return client.ClientNumber(1) == -12; }));
    client.ReportAnswer(0, 0, '1');
    client.SendResult("@Not Fin@");
    ASSERT_TRUE(server.WaitClosed(1));
    // The 5 in this INFO comes from the previous connection, so Reset does not clear a client
    // number.
    EXPECT_EQ(server.Received(1), "INFO!!5@B@g@s@2@ANSWER-12@0@0@1@RESULT-12@Not Fin@DISCON-12@");
}

TEST_F(ResultServersTest, AMalformedNumberKeepsTheOldOneAndIsReportedOncePerConnection) {
    Enable({1});
    server.reply = FakeResultServer::Reply::OnConnect;
    server.replyBytes = "NUMBER5\r\n";
    server.onConnect = [](QTcpSocket* socket) {
        // The same bad reply again and again, and bytes that are no reply at all.
        for (int i = 0; i < 20; ++i)
            socket->write("NUMBER5\r\n" + QByteArray(1000, 'x'));
    };
    WholeRun("A");
    ASSERT_TRUE(server.WaitClosed());
    EXPECT_EQ(client.ClientNumber(1), 0);
    // The server repeats the bad reply twenty times on top of its configured one, yet a single
    // error may be recorded for the connection.
    ASSERT_EQ(conversionErrors.size(), 1u);
    // The message starts with a quote and then the text after "NUMBER", line end included. TCP may
    // deliver the following bytes in pieces of any size, so only this start and the closing phrase
    // are checked.
    EXPECT_EQ(conversionErrors[0].substr(0, 4), "'5\r\n");
    EXPECT_NE(conversionErrors[0].find("' is not a valid integer value"), std::string::npos);
    EXPECT_EQ(server.Received().substr(0, 9), "INFO!!0@A");
}

TEST_F(ResultServersTest, NumberReplies) {
    struct Case {
        const char* bytes;
        NumberReply::ReplyKind kind;
        std::int32_t value;
    };
    using K = NumberReply::ReplyKind;
    // Blanks and one sign may precede the digits, but nothing may follow them. The range is that
    // of a 32-bit integer: -2147483648 is the lowest accepted value and 2147483648 is one too
    // many. Text with the exact prefix but a bad number is Invalid; text without the prefix, lower
    // case included, is Ignored. Two replies that arrive joined count as one bad number.
    const Case cases[] = {
        {"NUMBER12", K::Number, 12},
        {"NUMBER  +7", K::Number, 7},
        {"NUMBER-2147483648", K::Number, INT32_MIN},
        {"NUMBER2147483648", K::Invalid, 0},
        {"NUMBER12\r\n", K::Invalid, 0},
        {"NUMBER5NUMBER6", K::Invalid, 0},
        {"NUMBER", K::Invalid, 0},
        {"NUMBER 1 ", K::Invalid, 0},
        {"NUMBER+-1", K::Invalid, 0},
        {"number12", K::Ignored, 0},
        {"HELLO", K::Ignored, 0},
        {"", K::Ignored, 0},
    };
    for (const Case& c : cases) {
        const NumberReply reply = ParseNumberReply(c.bytes);
        EXPECT_EQ(reply.Kind, c.kind) << c.bytes;
        // The value is compared only for valid numbers; the zeros in the other rows are fillers.
        if (c.kind == K::Number) {
            EXPECT_EQ(reply.Value, c.value) << c.bytes;
        }
    }
}

TEST_F(ResultServersTest, AnAddressThatIsNoDottedIPv4FailsTheSlotWithoutWaitOrConnection) {
    for (const char* address : {"", "localhost", "127.0.0", "127.0.0.1.1", "256.0.0.1", " 127.0.0.1", "127.0.0.1 ",
                                "1234.0.0.1", "::1", "127.0.0.x"}) {
        ExamSettings bad;
        bad.ServerEnabled1 = true;
        bad.ServerAddress1 = address;
        client.Configure(bad);
        waits = 0;
        client.Reset();
        client.OpenConnections("A", "g", "s", 1);
        // A bad address gives the slot up, unlike a refusing server, whose slot stays enabled and
        // is tried again.
        EXPECT_FALSE(client.Enabled(1)) << address;
        EXPECT_EQ(client.Indicator(1), ServerIndicator::Red) << address;
        EXPECT_EQ(waits, 0) << address;
    }
    // Leaves time for a stray connection to arrive; without it the empty list could merely mean
    // that the check came too early.
    Pause(50);
    EXPECT_TRUE(server.Connections().empty());
}

TEST_F(ResultServersTest, AFailingSlotTriesAgainWithALongerWaitEachTimeUpToTheLongestAndAfreshOnceOpen) {
    // Replaces the port from SetUp with one that refuses connections, until a server is started on
    // it further down.
    const std::uint16_t port = test::RefusingPort();
    client.Port = port;
    // The delay doubles from 2 up to the cap of 16: 2, 4, 8, 16, and then 16 each time.
    client.RetryFirstMs = 2;
    client.RetryLongestMs = 16;
    client.WaitMs = 10;
    std::vector<int> delays;
    QObject::connect(&client, &ResultServers::RetryScheduled, [&](int slot, int ms) {
        EXPECT_EQ(slot, 1);
        delays.push_back(ms);
    });
    Enable({1});
    client.Reset();
    client.OpenConnections("A", "g", "s", 3);
    EXPECT_EQ(waits, 1) << "the wait after connecting";
    ASSERT_TRUE(WaitFor([&] { return delays.size() >= 7; }));
    // Further retries may have been scheduled by now, so only the first seven delays are compared.
    EXPECT_EQ(std::vector<int>(delays.begin(), delays.begin() + 7), (std::vector<int>{2, 4, 8, 16, 16, 16, 16}));
    EXPECT_TRUE(client.Enabled(1)) << "a refusing server is no reason to give the slot up";
    EXPECT_EQ(client.Indicator(1), ServerIndicator::Red);
    client.ReportAnswer(4, 0, '1');
    waits = 0;
    client.SendResult("@4@");
    EXPECT_EQ(waits, 0) << "the end of the run waits for no slot that is away";

    // The server comes up on that port: the run so far reaches it, and a later loss starts at the
    // shortest wait again.
    FakeResultServer late(QHostAddress::LocalHost, port);
    ASSERT_TRUE(late.Listening());
    // It hangs up a while after each connection: after the first one has told it the whole run.
    late.onConnect = [](QTcpSocket* socket) { QTimer::singleShot(100, socket, [socket] { socket->close(); }); };
    ASSERT_TRUE(late.WaitClosed(0));
    // The answer and the result were reported while nobody listened, so the client must have kept
    // them and sent them after INFO once the connection opened.
    EXPECT_EQ(late.Received(0), "INFO!!0@A@g@s@3@ANSWER0@4@0@1@RESULT0@4@DISCON0@");
    EXPECT_FALSE(client.RetryPending(1)) << "the run's end went out: nothing more to send";

    client.Reset();
    delays.clear();
    client.OpenConnections("B", "g", "s", 3);
    ASSERT_EQ(client.Indicator(1), ServerIndicator::Lime);
    ASSERT_TRUE(WaitFor([&] { return !delays.empty(); }));
    // The delay had reached 16 before; a first delay of 2 shows that a successful connection
    // starts the sequence again.
    EXPECT_EQ(delays.front(), 2);
    client.Reset();
    EXPECT_FALSE(client.RetryPending(1)) << "a reset ends the retries";
    EXPECT_EQ(client.Indicator(1), ServerIndicator::Hidden);
}

TEST_F(ResultServersTest, AServerThatGoesAwayMidRunHearsTheRunAgainOnceThenTheRestAsItComes) {
    Enable({1});
    client.RetryFirstMs = 5;
    client.RetryLongestMs = 40;
    // Each connection is given a number of its own, as the monitor does.
    server.onConnect = [this](QTcpSocket* socket) {
        // The first connection is told 1 and the second 2, so the number inside each message shows
        // which connection it was written for.
        socket->write("NUMBER" + QByteArray::number(static_cast<int>(server.Connections().size())));
    };
    int retries = 0;
    QObject::connect(&client, &ResultServers::RetryScheduled, [&] { ++retries; });
    client.Reset();
    client.OpenConnections("A", "g", "s", 3);
    client.ReportAnswer(12, 0, '1');
    // The first answer has to arrive before the server stops, or the exact text expected from
    // connection 0 would depend on timing.
    ASSERT_TRUE(WaitFor([&] { return server.Received(0).find("ANSWER") != std::string::npos; }));
    server.Stop();
    ASSERT_TRUE(WaitFor([&] { return retries >= 2; })) << "the hang-up, then a refused attempt";
    EXPECT_EQ(client.Indicator(1), ServerIndicator::Red);
    // An answer while the server is away waits for it and holds nobody up.
    waits = 0;
    client.ReportAnswer(3, 1, '0');
    EXPECT_EQ(waits, 0);
    ASSERT_TRUE(server.Start());
    // Answer 3 was given while the server was away; seeing it with number 2 proves that it was
    // sent on the new connection.
    ASSERT_TRUE(WaitFor([&] { return server.Received(1).find("ANSWER2@3@") != std::string::npos; }));
    EXPECT_EQ(client.Indicator(1), ServerIndicator::Lime);
    client.ReportAnswer(7, 2, '2');
    client.SendResult("@5@");
    EXPECT_EQ(waits, 1) << "the end waits once, as for any open slot";
    ASSERT_TRUE(server.WaitClosed(1));
    EXPECT_EQ(server.Received(0), "INFO!!1@A@g@s@3@ANSWER1@12@0@1@");
    EXPECT_EQ(server.Received(1), "INFO!!2@A@g@s@3@ANSWER2@12@0@1@ANSWER2@3@1@0@ANSWER2@7@2@2@RESULT2@5@DISCON2@");
    // Attempts refused while the server was stopped never reach it, so only the two accepted
    // connections count.
    EXPECT_EQ(server.Connections().size(), 2u);
    EXPECT_FALSE(client.RetryPending(1));
    EXPECT_TRUE(client.Enabled(1));
}

TEST_F(ResultServersTest, AServerThatNeverReadsNeverHoldsTheRunUp) {
    test::DeafServer deaf;
    client.Port = deaf.Port();
    Enable({1});
    client.Reset();
    client.OpenConnections("A", "g", "s", 3);
    ASSERT_EQ(client.Indicator(1), ServerIndicator::Lime);
    // Far more than the kernel's buffers hold: a send that waited for the server would never return.
    for (int i = 0; i < 50000; ++i)
        client.ReportAnswer(i, i, '1');
    // After 50000 answers to a peer that reads nothing, no unsent backlog may be left in the
    // connection.
    EXPECT_EQ(client.Connection(1)->Buffered(), 0);
    client.SendResult("@3@");
    // The same two waits as in a plain run: a deaf server makes neither the answers nor the end
    // take extra ones.
    EXPECT_EQ(waits, 2);
    EXPECT_EQ(client.Connection(1)->Current(), TcpConnection::State::Unconnected);
}

TEST_F(ResultServersTest, ResetHidesTheLightsAndClosesEveryConnection) {
    // Both slots point at the same server, so one run gives it two connections, with index 0 and
    // 1.
    Enable({1, 2});
    client.Reset();
    client.OpenConnections("A", "g", "s", 3);
    EXPECT_EQ(client.Indicator(1), ServerIndicator::Lime);
    EXPECT_EQ(client.Indicator(2), ServerIndicator::Lime);
    client.Reset();
    EXPECT_EQ(client.Indicator(1), ServerIndicator::Hidden);
    EXPECT_EQ(client.Indicator(2), ServerIndicator::Hidden);
    ASSERT_TRUE(server.WaitClosed(0));
    ASSERT_TRUE(server.WaitClosed(1));
    // Nothing follows INFO: a reset closes the connection without sending RESULT or DISCON.
    EXPECT_EQ(server.Received(0), "INFO!!0@A@g@s@3@");
    // A run without registration announces nothing: its answers and result reach no one.
    waits = 0;
    client.ReportAnswer(0, 0, '1');
    client.SendResult("@5@");
    EXPECT_EQ(waits, 0);
    // Still the two connections from before the reset, so reporting without OpenConnections does
    // not open a new one.
    EXPECT_EQ(server.Connections().size(), 2u);
}

} // namespace
} // namespace kavro
