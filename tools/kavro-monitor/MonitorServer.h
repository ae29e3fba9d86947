#pragma once
// The listening end: gives each workstation its client number, splits its stream into messages and
// stores each one before announcing it.

#include "MessageSplitter.h"
#include "MonitorStore.h"

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <functional>
#include <unordered_map>

class QTcpSocket;

namespace kavro::monitor {

class MonitorServer : public QObject {
    Q_OBJECT
public:
    explicit MonitorServer(MonitorStore& store, QObject* parent = nullptr);
    ~MonitorServer() override;

    /// False with `error` set when the port cannot be taken.
    bool Listen(const QHostAddress& address, quint16 port, QString& error);
    quint16 Port() const { return server.serverPort(); }
    int OpenConnections() const { return static_cast<int>(clients.size()); }

    /// The clock of the stored times (tests fix it).
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTimeUtc(); };

signals:
    /// Committed to the database: only now may it be shown.
    void MessageStored(const kavro::monitor::StoredMessage& message);
    /// A connection could not be recorded (the database failed); it is closed.
    void StoreFailed(const QString& error);

private:
    struct Client {
        qint64 ConnectionId = 0;
        MessageSplitter Splitter;
    };
    void Accept();
    void Read(QTcpSocket* socket);
    void Closed(QTcpSocket* socket);
    /// False when the database failed: the connection is then being closed.
    bool Store(QTcpSocket* socket, Client& client, const QByteArray& chunk);

    MonitorStore& store;
    QTcpServer server;
    std::unordered_map<QTcpSocket*, Client> clients;
};

} // namespace kavro::monitor
