// 200 workstations at once against one kavro-monitor: 100 answers each, sent as fast as the sockets
// take them. Every message must be stored exactly once, and the monitor's memory must stay bounded.
//   kavro_monitor_stress DIR [CLIENTS ANSWERS]
#include "../monitor/MonitorProcess.h"
#include "../support/Sanitizers.h"
#include "MonitorStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <cstdio>
#include <map>
#include <memory>
#include <set>

namespace {

// AddressSanitizer keeps freed memory in quarantine: there the peak says nothing about the monitor.
#ifdef KAVRO_UNDER_ASAN
constexpr bool MemoryMeasurable = false;
#else
constexpr bool MemoryMeasurable = true;
#endif

// Takes the high-water mark of resident memory that Linux keeps for the process, so a reading
// after the load still shows a peak that has passed. Answers -1 when the status file cannot be
// opened or has no such line, which is what happens once the process is gone.
long PeakRssKb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmHWM:   5120 kB" loses its six-character label, is trimmed to "5120 kB" and
    // split at the space, which gives 5120.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

int Fail(const char* what) {
    std::fprintf(stderr, "monitor stress: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return Fail("usage: kavro_monitor_stress DIR [CLIENTS ANSWERS]");
    const int clients = args.size() > 2 ? args[2].toInt() : 200;
    const int answers = args.size() > 3 ? args[3].toInt() : 100;
    // Deletes everything already in DIR: messages left by an earlier run would be counted with
    // this one's and spoil the totals.
    QDir(args[1]).removeRecursively();
    QDir().mkpath(args[1]);
    const QString database = args[1] + QStringLiteral("/monitor.sqlite");

    kavro::test::MonitorProcess monitor(database);
    if (monitor.Port() == 0)
        return Fail("the monitor did not start");
    // The baseline, read before any client connects. With 200 clients the final check allows 200 *
    // 2 * 64 = 25600 KiB for connections plus 65536 KiB of slack above it.
    const long idleRss = PeakRssKb(monitor.Pid());

    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int c = 0; c < clients; ++c) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, monitor.Port());
        sockets.push_back(std::move(socket));
    }
    // All connects were begun before the first wait, so they proceed side by side; each socket
    // then has up to ten seconds.
    for (auto& socket : sockets)
        if (!socket->waitForConnected(10000))
            return Fail("a client could not connect");
    // Each message its own write; the kernel glues and cuts them as it likes.
    for (int c = 0; c < clients; ++c) {
        const QByteArray n = QByteArray::number(c);
        sockets[static_cast<std::size_t>(c)]->write("INFO!!0@Client " + n + "@G@S@" + QByteArray::number(answers) +
                                                    "@");
        // Odd questions are marked "1", so a client gets answers / 2 right, rounded down: 100
        // gives 50, 5 gives 2 (questions 1 and 3). The question number makes each message of a
        // client distinct, and the search for doubled messages at the end relies on that.
        for (int q = 0; q < answers; ++q)
            sockets[static_cast<std::size_t>(c)]->write("ANSWER0@" + QByteArray::number(q) + "@" +
                                                        QByteArray::number(q) + "@" + (q % 2 ? "1" : "0") + "@");
    }
    // One INFO message comes before each client's answers: 200 * 101 = 20200 by default.
    const int total = clients * (answers + 1);
    QElapsedTimer waited;
    waited.start();
    // write() only queues bytes in the socket and no event loop runs here, so each round must push
    // the queues on with waitForBytesWritten(0), which does not block. After 120 seconds the loop
    // gives up, and the comparison with the total below reports the shortfall.
    while (monitor.Stored().size() < total && waited.elapsed() < 120000) {
        for (auto& socket : sockets)
            socket->waitForBytesWritten(0);
        monitor.WaitStored(total, 50);
    }
    const double seconds = clock.elapsed() / 1000.0;
    // Must come before Kill(), because the status file under /proc disappears with the process.
    const long peakRss = PeakRssKb(monitor.Pid());
    const qsizetype acknowledged = monitor.Stored().size();
    for (auto& socket : sockets)
        socket->disconnectFromHost();
    monitor.Kill();

    kavro::monitor::MonitorStore store(database);
    // A multiset keeps equal messages apart, so a message stored twice stays visible; a plain set
    // would hide it.
    std::map<qint64, std::multiset<QByteArray>> byConnection;
    int unparsed = 0;
    for (const kavro::monitor::StoredMessage& m : store.Messages()) {
        byConnection[m.ConnectionId].insert(m.Raw);
        unparsed += m.Parsed ? 0 : 1;
    }
    std::printf("monitor stress: %d clients x %d answers: %lld of %d acknowledged in %.2f s (%.0f messages/s); "
                "peak RSS %ld KiB (idle %ld KiB); %d unparsed\n",
                clients, answers, static_cast<long long>(acknowledged), total, seconds, acknowledged / seconds, peakRss,
                idleRss, unparsed);
    // Both counts must match: what the monitor acknowledged while running, and what the database
    // holds after it was killed.
    if (acknowledged != total || store.MessageCount() != total)
        return Fail("not every message was stored");
    if (unparsed != 0 || static_cast<int>(byConnection.size()) != clients)
        return Fail("messages were cut or mixed up");
    for (const auto& [connection, raws] : byConnection) {
        if (static_cast<int>(raws.size()) != answers + 1)
            return Fail("a client's messages were lost or doubled");
        // The right number of messages is not enough: one lost and another doubled would still add
        // up to answers + 1.
        for (const QByteArray& raw : raws)
            if (raws.count(raw) != 1)
                return Fail("a message was stored twice");
    }
    const std::vector<kavro::monitor::RunRecord> runs = store.Runs();
    for (const kavro::monitor::RunRecord& run : runs)
        if (run.Answered != answers || run.Right != answers / 2)
            return Fail("a run's counts are wrong");
    // Bounded: per connection at most the splitter's buffer and Qt's read buffer of the same size.
    if (MemoryMeasurable && peakRss > idleRss + clients * 2 * 64 + 64 * 1024)
        return Fail("the monitor's memory grew beyond its bound");
    return 0;
}
