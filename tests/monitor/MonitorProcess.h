#pragma once
// The real kavro-monitor, started headless on 127.0.0.1 at a free port, with what it has acknowledged.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace kavro::test {

class MonitorProcess {
public:
    /// Starts the monitor on `database` and waits until it listens; Port() is 0 when it did not. With
    /// `openFiles` the monitor starts with that soft limit of open files, as a desktop session gives it;
    /// with `port` it listens there rather than on a free port.
    explicit MonitorProcess(const QString& database, long openFiles = 0, std::uint16_t listenPort = 0);
    ~MonitorProcess();

    std::uint16_t Port() const { return port; }
    /// The "stored ..." lines printed so far (each one names a message already committed).
    const QStringList& Stored();
    /// The "finished ..." lines printed so far.
    const QStringList& Finished();
    /// The "lost ..." lines printed so far.
    const QStringList& Lost();
    /// Waits until at least `count` messages are acknowledged.
    bool WaitStored(int count, int ms = 10000);
    /// SIGKILL, as a power switch would not, but a crash or an impatient administrator would.
    void Kill();
    qint64 Pid() const { return process.processId(); }

    /// Runs kavro-monitor with `arguments` to its end; its exit code.
    static int RunTool(const QStringList& arguments, QString* output = nullptr);
    static QString Program();

private:
    void ReadLines();

    QProcess process;
    QByteArray partial;
    QStringList stored;
    QStringList finished;
    QStringList lost;
    std::uint16_t port = 0;
};

} // namespace kavro::test
