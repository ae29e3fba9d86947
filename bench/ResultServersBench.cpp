// The client's cost to a run with three result servers: the time spent in result-server code apart from
// the fixed waits, as a share of the run's time (measured, not asserted: the waits dominate by design).
#include "RatioReport.h"
#include "net/ResultServers.h"
#include "util/FileBackends.h"
#include "util/Waiting.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstdio>

namespace {

// Times a result-server client that opens connections, reports 100 answers and sends a result to
// three local TCP servers in the same process. The client's wait hook is replaced by a timed
// pause, so the waiting can be subtracted from the time spent in its calls. These totals in
// nanoseconds carry the sums from the benchmark to the closing report in main.
double waitedNs = 0;
double clientNs = 0;
double runNs = 0;

void BM_RunWithThreeServers(benchmark::State& state) {
    // Three servers that read and answer NUMBER, on three loopback addresses at one port.
    std::vector<std::unique_ptr<QTcpServer>> servers;
    servers.push_back(std::make_unique<QTcpServer>());
    if (!servers[0]->listen(QHostAddress(QStringLiteral("127.0.0.1")))) {
        state.SkipWithError("cannot listen");
        return;
    }
    // The first server let the system pick a free port; the other two must share it, since the
    // client has a single Port for all addresses.
    const quint16 port = servers[0]->serverPort();
    for (const char* address : {"127.0.0.2", "127.0.0.3"}) {
        servers.push_back(std::make_unique<QTcpServer>());
        if (!servers.back()->listen(QHostAddress(QLatin1String(address)), port)) {
            state.SkipWithError("cannot listen on 127.0.0.2/3");
            return;
        }
    }
    for (auto& server : servers)
        QObject::connect(server.get(), &QTcpServer::newConnection, server.get(), [s = server.get()] {
            // One signal can stand for several pending connections, hence the loop.
            while (QTcpSocket* socket = s->nextPendingConnection()) {
                socket->write("NUMBER9");
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
            }
        });
    kavro::ExamSettings settings;
    settings.ServerEnabled1 = settings.ServerEnabled2 = settings.ServerEnabled3 = true;
    settings.ServerAddress1 = "127.0.0.1";
    settings.ServerAddress2 = "127.0.0.2";
    settings.ServerAddress3 = "127.0.0.3";
    kavro::ResultServers client;
    client.Port = port;
    client.Configure(settings);
    QElapsedTimer waitClock;
    // Adds the time the pause really took, not the ms asked for, so an overrun is not charged to
    // the client: a 100 ms wait lasting 101 ms adds 101 ms.
    client.Wait = [&](int ms) {
        waitClock.start();
        kavro::Pause(ms);
        waitedNs += static_cast<double>(waitClock.nsecsElapsed());
    };
    for (auto _ : state) {
        QElapsedTimer run;
        run.start();
        QElapsedTimer inClient;
        inClient.start();
        client.Reset();
        client.OpenConnections("Ivanov", "10A", "Physics", 100);
        for (int q = 0; q < 100; ++q)
            client.ReportAnswer(q, q, '1');
        client.SendResult("@5@");
        clientNs += static_cast<double>(inClient.nsecsElapsed());
        runNs += static_cast<double>(run.nsecsElapsed());
    }
}
// Real time, because a run that mostly sleeps uses little CPU time.
BENCHMARK(BM_RunWithThreeServers)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The divisor 5e6 is five iterations times 1e6 ns per ms, so it must change together with
    // Iterations(5): 10e6 ns beyond the waits prints as 2 ms per run.
    return kavro::bench::RunWithRatios(argc, argv, {}, [](const std::map<std::string, double>&) {
        // Stays zero when the benchmark was filtered out or could not listen, and the share would
        // then divide by zero.
        if (runNs > 0)
            std::printf("result-server code apart from the fixed waits: %.3f ms per run of 100 answers, %.3f %% of "
                        "the run's %.1f ms (the six 100 ms waits included)\n",
                        (clientNs - waitedNs) / 5e6, 100.0 * (clientNs - waitedNs) / runNs, runNs / 5e6);
    });
}
