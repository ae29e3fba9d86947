// kavro-monitor's throughput: 200 workstations x 100 answers through TCP, the splitter, the parser and
// the store, against the same messages written straight into SQLite by a minimal loop (one transaction
// each, the same pragmas). And the monitor after a term of runs: 100,000 stored, its window open
// (offscreen), a lab answering: how long a new workstation waits for its client number, and what the
// window costs when nothing arrives.
#include "MonitorServer.h"
#include "MonitorStore.h"
#include "MonitorWindow.h"
#include "RatioReport.h"

#include <QApplication>
#include <QElapsedTimer>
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
#include <time.h>

namespace {

// Three benchmarks drive the monitor's store, server and window inside this process. The server
// and the window live on the main thread and need its event loop, so the simulated workstations
// run on a second thread with blocking sockets and talk to them over local TCP. The first two
// benchmarks form a ratio. The third leaves its results in the global figures, which main checks
// against fixed bounds after the run.
constexpr int Clients = 200;
constexpr int Answers = 100;

// One INFO message and 100 answers, so 101 messages per client and 20,200 for all 200.
std::vector<QByteArray> ClientMessages(int client) {
    std::vector<QByteArray> messages{"INFO!!0@Client " + QByteArray::number(client) + "@G@S@100@"};
    for (int q = 0; q < Answers; ++q)
        messages.push_back("ANSWER0@" + QByteArray::number(q) + "@" + QByteArray::number(q) + "@1@");
    return messages;
}

void BM_Monitor(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir dir;
        // Declared before the server that refers to it, so it is destroyed after it.
        kavro::monitor::MonitorStore store(dir.filePath(QStringLiteral("m.sqlite")));
        kavro::monitor::MonitorServer server(store);
        QString error;
        // Port 0 lets the system choose a free port, which the workstations get from Port().
        if (!server.Listen(QHostAddress::LocalHost, 0, error)) {
            state.SkipWithError("cannot listen");
            return;
        }
        int stored = 0;
        // The loop sleeps in the system until a socket has something: no spinning is measured.
        QEventLoop loop;
        // A time limit: if messages are lost, the loop ends after a minute and the count below
        // reports the failure.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        // The server as context object keeps the handler on the main thread, so the counter it
        // increments needs no lock.
        QObject::connect(&server, &kavro::monitor::MonitorServer::MessageStored, &server, [&] {
            if (++stored == Clients * (Answers + 1))
                loop.quit();
        });
        // The workstations live on a thread of their own, with blocking sockets: their sending is not
        // what is measured, and their sockets stay out of the monitor's event loop.
        std::atomic<bool> done = false;
        // The port is read on the main thread while the capture is made, so the workstations never
        // touch the server object.
        std::thread workstations([&, port = server.Port()] {
            std::vector<std::unique_ptr<QTcpSocket>> sockets;
            // All connects are started before the first wait, so the server faces them together
            // and not one after another.
            for (int c = 0; c < Clients; ++c) {
                sockets.push_back(std::make_unique<QTcpSocket>());
                sockets.back()->connectToHost(QHostAddress::LocalHost, port);
            }
            for (int c = 0; c < Clients; ++c) {
                QTcpSocket& socket = *sockets[static_cast<std::size_t>(c)];
                if (!socket.waitForConnected(10000))
                    break;
                // A client's messages go out as one run of bytes with nothing between them, so the
                // server has to find the boundaries itself.
                QByteArray stream;
                for (const QByteArray& m : ClientMessages(c))
                    stream += m;
                socket.write(stream);
            }
            // This thread runs no event loop, so the data still buffered is pushed out by these
            // waits.
            for (auto& socket : sockets)
                socket->waitForBytesWritten(10000);
            // Keeps the sockets open until everything is stored, because leaving this function
            // closes them. 6000 waits of 10 ms match the one-minute limit of the main loop.
            for (int i = 0; i < 6000 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
        loop.exec();
        // Must come before the join, or the join would wait for the workstations' own minute to
        // pass.
        done = true;
        workstations.join();
        if (stored != Clients * (Answers + 1))
            state.SkipWithError("not every message arrived");
    }
}
// The library adds the iteration count and real_time to the benchmark's name. main looks it up as
// BM_Monitor/iterations:3/real_time, so changing either setting here means changing the name
// there.
BENCHMARK(BM_Monitor)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_MinimalSqliteLoop(benchmark::State& state) {
    std::vector<QByteArray> all;
    // The messages are gathered before the loop, so only the database work is timed.
    for (int c = 0; c < Clients; ++c)
        for (const QByteArray& m : ClientMessages(c))
            all.push_back(m);
    for (auto _ : state) {
        QTemporaryDir dir;
        {
            // The inner block destroys the queries and the connection object before removeDatabase
            // is called, which requires that nothing uses the connection any more.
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

constexpr int StoredRuns = 100000;
constexpr int LabWorkstations = 30;
constexpr int NewWorkstations = 200;

/// A database as a term leaves it: `StoredRuns` runs of 20 answers and a grade each, written in one
/// transaction with the store's own tables.
void FillTerm(const QString& path) {
    { kavro::monitor::MonitorStore create(path); }
    {
        // The store opened and closed just above has created the tables. Plain SQL then adds about
        // 2.3 million rows in one transaction; without it each insert would be a commit of its
        // own.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("term"));
        db.setDatabaseName(path);
        db.open();
        db.transaction();
        QSqlQuery connection(db), run(db), message(db);
        connection.prepare(QStringLiteral("INSERT INTO connections (id, address, opened_at, closed_at) VALUES (?, "
                                          "'10.0.0.1', '2026-09-01T09:00:00.000Z', '2026-09-01T09:30:00.000Z')"));
        run.prepare(QStringLiteral("INSERT INTO runs (id, connection_id, address, client_number, group_name, name, "
                                   "subject, question_count, started_at) VALUES (?, ?, '10.0.0.1', ?, '10A', "
                                   "'Examinee', 'Subject', 20, '2026-09-01T09:00:00.000Z')"));
        message.prepare(QStringLiteral("INSERT INTO messages (connection_id, run_id, received_at, kind, parsed, raw, "
                                       "mark, outcome) VALUES (?, ?, '2026-09-01T09:10:00.000Z', ?, 1, ?, ?, ?)"));
        // One number serves as connection, run and client number, which keeps the references
        // between the tables valid without reading ids back.
        for (int id = 1; id <= StoredRuns; ++id) {
            connection.bindValue(0, id);
            connection.exec();
            run.bindValue(0, id);
            run.bindValue(1, id);
            run.bindValue(2, id);
            run.exec();
            // 21 messages per run: 0 to 19 are answers with a mark and no outcome, and 20 is the
            // result with an outcome and no mark.
            for (int q = 0; q <= 20; ++q) {
                const bool result = q == 20;
                message.bindValue(0, id);
                message.bindValue(1, id);
                message.bindValue(2, result ? QStringLiteral("RESULT") : QStringLiteral("ANSWER"));
                message.bindValue(3, result ? QByteArray("RESULT0@4@") : QByteArray("ANSWER0@1@1@1@"));
                message.bindValue(4, result ? QVariant() : QVariant(QStringLiteral("1")));
                message.bindValue(5, result ? QVariant(QStringLiteral("4")) : QVariant());
                message.exec();
            }
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("term"));
}

// Processor time of all threads together. Sleeping adds nothing, so the difference of two readings
// shows the work done between them.
double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Takes a copy, so sorting leaves the caller's order alone, and rounds the position down. Of 200
// values, 0.5 gives index 99 and 0.99 gives index 197. An empty list returns a value far above the
// bounds, so it cannot pass for a fast reply.
double Quantile(std::vector<double> values, double q) {
    if (values.empty())
        return 1e9;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))];
}

// Carries the results from the benchmark to main. A negative value means not measured.
struct WindowFigures {
    double MedianMs = -1;
    double P99Ms = -1;
    double IdleCpuPercent = -1;
} figures;

void BM_NumberReplyWithWindowOpen(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("term.sqlite"));
    // Filled once before the timed loop, as writing the rows takes far longer than what is
    // measured.
    FillTerm(path);
    for (auto _ : state) {
        QElapsedTimer opening;
        opening.start();
        kavro::monitor::MonitorStore store(path);
        state.counters["open_store_ms"] = static_cast<double>(opening.elapsed());
        kavro::monitor::MonitorServer server(store);
        QString error;
        if (!server.Listen(QHostAddress::LocalHost, 0, error)) {
            state.SkipWithError("cannot listen");
            return;
        }
        // Made after the store and the server, so it is destroyed before them.
        kavro::monitor::MonitorWindow window(store, QStringLiteral("bench"));
        QObject::connect(&server, &kavro::monitor::MonitorServer::MessageStored, &window,
                         &kavro::monitor::MonitorWindow::MessageStored);
        window.resize(1920, 1080);
        window.show();
        QCoreApplication::processEvents();

        // A lab in the middle of its run answers steadily while new workstations come, one every 20 ms;
        // each of those measures from its connect to its NUMBER and then starts a run.
        std::vector<double> waits;
        // Atomic because one thread sets it while the other polls it. The list of waits is a plain
        // vector: only the lab thread writes it, and it is read after the join.
        std::atomic<bool> finished = false;
        std::thread lab([&, port = server.Port()] {
            std::vector<std::unique_ptr<QTcpSocket>> answering;
            for (int c = 0; c < LabWorkstations; ++c) {
                answering.push_back(std::make_unique<QTcpSocket>());
                answering.back()->connectToHost(QHostAddress::LocalHost, port);
                answering.back()->waitForConnected(5000);
                answering.back()->write("INFO!!0@Lab " + QByteArray::number(c) + "@10A@Physics@1000@");
                answering.back()->waitForBytesWritten(1000);
            }
            std::vector<std::unique_ptr<QTcpSocket>> arrived;
            for (int n = 0; n < NewWorkstations; ++n) {
                // Each arrival follows an answer from all 30 lab workstations, so the server and
                // the window have fresh work when it connects.
                for (auto& socket : answering) {
                    socket->write("ANSWER0@" + QByteArray::number(n) + "@" + QByteArray::number(n) + "@1@");
                    socket->waitForBytesWritten(1000);
                }
                auto socket = std::make_unique<QTcpSocket>();
                QElapsedTimer clock;
                // Started before connecting, so the wait includes being accepted by a busy main
                // thread.
                clock.start();
                socket->connectToHost(QHostAddress::LocalHost, port);
                // The new workstation has sent nothing yet: the server speaks first, and the first
                // bytes to arrive end the wait. A failed connect or a missing reply counts as
                // 10,000 ms, which pushes the percentiles up instead of dropping out of them.
                if (socket->waitForConnected(10000) && socket->waitForReadyRead(10000))
                    waits.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
                else
                    waits.push_back(10000);
                socket->write("INFO!!0@New " + QByteArray::number(n) + "@10A@Physics@20@");
                socket->waitForBytesWritten(1000);
                // Kept so that the connection stays open; by the end the server holds 230 of them.
                arrived.push_back(std::move(socket));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            for (auto& socket : answering)
                socket->disconnectFromHost();
            for (auto& socket : arrived)
                socket->disconnectFromHost();
            finished = true;
        });
        QElapsedTimer running;
        running.start();
        // The server and the window work only while this thread handles events, so it may not
        // simply block in the join: the lab would get no replies.
        while (!finished && running.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        lab.join();
        // The closes and the last changes settle, then three seconds with nothing arriving.
        QEventLoop settle;
        QTimer::singleShot(1000, &settle, &QEventLoop::quit);
        settle.exec();
        const double cpuBefore = ProcessCpuSeconds();
        QElapsedTimer idle;
        idle.start();
        QEventLoop quiet;
        QTimer::singleShot(3000, &quiet, &QEventLoop::quit);
        quiet.exec();
        // Seconds of processor time become milliseconds and then a percentage of the time elapsed:
        // 0.03 s over 3000 ms is 1 %. The scale is one core, so several busy threads could exceed
        // 100.
        figures.IdleCpuPercent =
            (ProcessCpuSeconds() - cpuBefore) * 1000.0 * 100.0 / static_cast<double>(idle.elapsed());
        figures.MedianMs = Quantile(waits, 0.5);
        figures.P99Ms = Quantile(waits, 0.99);
        state.counters["median_ms"] = figures.MedianMs;
        state.counters["p99_ms"] = figures.P99Ms;
        state.counters["idle_cpu_pct"] = figures.IdleCpuPercent;
    }
}
BENCHMARK(BM_NumberReplyWithWindowOpen)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Prints one bound and returns 1 when it is broken or was not measured, otherwise 0. A value equal
// to the bound passes.
int CheckBound(const char* name, double value, double bound, const char* unit) {
    const bool measured = value >= 0;
    std::printf("bound %s = %.3f %s (bound %.2f)%s\n", name, value, unit, bound,
                !measured       ? " NOT MEASURED"
                : value > bound ? " EXCEEDED"
                                : "");
    return !measured || value > bound ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    // The window is measured as it draws, on the offscreen platform when no display is asked for.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Runs the benchmarks and checks the ratio; the window benchmark has filled the figures by the
    // time this returns.
    int status = kavro::bench::RunWithRatios(argc, argv,
                                             {{"monitor / minimal SQLite loop", "BM_Monitor/iterations:3/real_time",
                                               "BM_MinimalSqliteLoop/iterations:3/real_time", 2.0}});
    // The figures stay negative when a filter left the window benchmark out or it could not
    // listen, and then its bounds are not checked.
    if (figures.MedianMs >= 0 || figures.IdleCpuPercent >= 0) {
        // Combined with or, so a later check that passes cannot clear an earlier failure from the
        // exit status.
        status |= CheckBound("client-number reply, median, 100,000 runs, window open", figures.MedianMs, 10, "ms");
        status |= CheckBound("client-number reply, 99th percentile", figures.P99Ms, 50, "ms");
        status |= CheckBound("idle CPU with the window open", figures.IdleCpuPercent, 2, "%");
    }
    return status;
}
