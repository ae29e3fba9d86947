#pragma once
// The listening end: gives each workstation its client number, splits its stream into messages and
// stores each one before announcing it. What one peer can take is bounded: connections per address,
// bytes that are no message, bytes in all; near the limit of open files the longest idle connection
// makes room for a new one. A peer that vanished without closing (its line cut, switched off) is found
// by the system's keep-alive probes, which a live workstation answers however long it stays silent.

#include "MessageSplitter.h"
#include "MonitorStore.h"

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <functional>
#include <unordered_map>

class QTcpSocket;

namespace kavro::monitor {

/// Raises the soft limit of open files to the hard limit; answers the soft limit now in force.
long RaiseOpenFileLimit();

class MonitorServer : public QObject {
    Q_OBJECT
public:
    explicit MonitorServer(MonitorStore& store, QObject* parent = nullptr);
    ~MonitorServer() override;

    /// False with `error` set when the port cannot be taken.
    bool Listen(const QHostAddress& address, quint16 port, QString& error);
    quint16 Port() const { return server.serverPort(); }
    int OpenConnections() const { return static_cast<int>(clients.size()); }

    /// A connection is one open file: past this many the longest idle one is closed for a new one
    /// (Listen sets it from the limit of open files, less what the database and Qt need).
    int MaxConnections = 1000;
    /// A lab has one address per workstation and each holds a connection or three; more from one address
    /// are refused.
    int MaxPerAddress = 256;
    /// Bytes of one connection that are no message, and bytes of one connection in all (a whole run
    /// of 1,024 questions is some 25 KB): past either the connection is closed with a row that says so.
    qsizetype MaxJunkBytes = 16 * 1024;
    qsizetype MaxConnectionBytes = 4 * 1024 * 1024;

    /// The clock of the stored times (tests fix it).
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTimeUtc(); };

signals:
    /// Committed to the database: only now may it be shown.
    void MessageStored(const kavro::monitor::StoredMessage& message);
    /// A run's connection closed before its result: the run is stored as lost.
    void ConnectionLost(qint64 runId);
    /// A connection could not be recorded (the database failed); it is closed.
    void StoreFailed(const QString& error);

private:
    struct Client {
        qint64 ConnectionId = 0;
        QString Address;
        MessageSplitter Splitter;
        qint64 LastActivity = 0; ///< a count of events, not a time: only the order matters
        bool HasRun = false;
        bool Closing = false;
        qsizetype JunkBytes = 0;
        qsizetype Bytes = 0;
    };
    /// Closes the connection that has waited longest, one that carries no run before any that does.
    void MakeRoom();
    /// Stores why the connection is closed, then closes it.
    void Cut(QTcpSocket* socket, Client& client, const QString& reason);
    void Accept();
    void Read(QTcpSocket* socket);
    void Closed(QTcpSocket* socket);
    /// False when the database failed: the connection is then being closed.
    bool Store(QTcpSocket* socket, Client& client, const QByteArray& chunk);

    MonitorStore& store;
    QTcpServer server;
    std::unordered_map<QTcpSocket*, Client> clients;
    std::unordered_map<QString, int> perAddress;
    qint64 activity = 0;
};

} // namespace kavro::monitor
