// kavro-monitor's throughput: 200 workstations x 100 answers through TCP, the splitter, the parser and
// the store, against the same messages written straight into SQLite by a minimal loop (one transaction
// each, the same pragmas).
#include "MonitorServer.h"
#include "MonitorStore.h"
#include "RatioReport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

constexpr int Clients = 200;
constexpr int Answers = 100;

std::vector<QByteArray> ClientMessages(int client) {
    std::vector<QByteArray> messages{"INFO!!0@Client " + QByteArray::number(client) + "@G@S@100@"};
    for (int q = 0; q < Answers; ++q)
        messages.push_back("ANSWER0@" + QByteArray::number(q) + "@" + QByteArray::number(q) + "@1@");
    return messages;
}

void BM_Monitor(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir dir;
        kavro::monitor::MonitorStore store(dir.filePath(QStringLiteral("m.sqlite")));
        kavro::monitor::MonitorServer server(store);
        QString error;
        if (!server.Listen(QHostAddress::LocalHost, 0, error)) {
            state.SkipWithError("cannot listen");
            return;
        }
        int stored = 0;
        // The loop sleeps in the system until a socket has something: no spinning is measured.
        QEventLoop loop;
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        QObject::connect(&server, &kavro::monitor::MonitorServer::MessageStored, &server, [&] {
            if (++stored == Clients * (Answers + 1))
                loop.quit();
        });
        // The workstations live on a thread of their own, with blocking sockets: their sending is not
        // what is measured, and their sockets stay out of the monitor's event loop.
        std::atomic<bool> done = false;
        std::thread workstations([&, port = server.Port()] {
            std::vector<std::unique_ptr<QTcpSocket>> sockets;
            for (int c = 0; c < Clients; ++c) {
                sockets.push_back(std::make_unique<QTcpSocket>());
                sockets.back()->connectToHost(QHostAddress::LocalHost, port);
            }
            for (int c = 0; c < Clients; ++c) {
                QTcpSocket& socket = *sockets[static_cast<std::size_t>(c)];
                if (!socket.waitForConnected(10000))
                    break;
                QByteArray stream;
                for (const QByteArray& m : ClientMessages(c))
                    stream += m;
                socket.write(stream);
            }
            for (auto& socket : sockets)
                socket->waitForBytesWritten(10000);
            for (int i = 0; i < 6000 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
        loop.exec();
        done = true;
        workstations.join();
        if (stored != Clients * (Answers + 1))
            state.SkipWithError("not every message arrived");
    }
}
BENCHMARK(BM_Monitor)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_MinimalSqliteLoop(benchmark::State& state) {
    std::vector<QByteArray> all;
    for (int c = 0; c < Clients; ++c)
        for (const QByteArray& m : ClientMessages(c))
            all.push_back(m);
    for (auto _ : state) {
        QTemporaryDir dir;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("minimal"));
            db.setDatabaseName(dir.filePath(QStringLiteral("m.sqlite")));
            db.open();
            QSqlQuery q(db);
            q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
            q.exec(QStringLiteral("CREATE TABLE messages (id INTEGER PRIMARY KEY AUTOINCREMENT, raw BLOB NOT NULL)"));
            QSqlQuery insert(db);
            insert.prepare(QStringLiteral("INSERT INTO messages (raw) VALUES (?)"));
            for (const QByteArray& m : all) {
                db.transaction();
                insert.bindValue(0, m);
                insert.exec();
                db.commit();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("minimal"));
    }
}
BENCHMARK(BM_MinimalSqliteLoop)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return kavro::bench::RunWithRatios(argc, argv,
                                       {{"monitor / minimal SQLite loop", "BM_Monitor/iterations:3/real_time",
                                         "BM_MinimalSqliteLoop/iterations:3/real_time", 2.0}});
}
