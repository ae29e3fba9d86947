#include "MonitorServer.h"

#include "net/ResultMessages.h"

#include <QTcpSocket>
#include <exception>

namespace kavro::monitor {

MonitorServer::MonitorServer(MonitorStore& store, QObject* parent) : QObject(parent), store(store) {
    connect(&server, &QTcpServer::newConnection, this, &MonitorServer::Accept);
}

MonitorServer::~MonitorServer() {
    for (auto& [socket, client] : clients)
        disconnect(socket, nullptr, this, nullptr);
}

bool MonitorServer::Listen(const QHostAddress& address, quint16 port, QString& error) {
    // A whole lab connects at the same moment: the system's default queue of 50 would drop the rest of
    // the connections for a second, which outlasts the workstations' wait before their INFO.
    server.setListenBacklogSize(1024);
    if (server.listen(address, port))
        return true;
    error = server.errorString();
    return false;
}

void MonitorServer::Accept() {
    while (QTcpSocket* socket = server.nextPendingConnection()) {
        // Qt reads no further than this while the last bytes wait: each connection's memory is bounded.
        socket->setReadBufferSize(MessageSplitter::MaxPending);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QHostAddress peer = socket->peerAddress();
        bool isIPv4 = false;
        // A workstation on IPv4 reaching a dual-stack listener shows as its dotted address.
        const quint32 ipv4 = peer.toIPv4Address(&isIPv4);
        if (isIPv4)
            peer = QHostAddress(ipv4);
        qint64 id = 0;
        try {
            id = store.OpenConnection(peer.toString(), Now());
        } catch (const std::exception& e) {
            emit StoreFailed(QString::fromUtf8(e.what()));
            socket->abort();
            continue;
        }
        clients[socket].ConnectionId = id;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { Closed(socket); });
        const std::string reply = NumberMessage(static_cast<std::int32_t>(id));
        socket->write(reply.data(), static_cast<qint64>(reply.size()));
    }
}

void MonitorServer::Read(QTcpSocket* socket) {
    const auto found = clients.find(socket);
    if (found == clients.end())
        return;
    for (const QByteArray& chunk : found->second.Splitter.Feed(socket->readAll()))
        if (!Store(socket, found->second, chunk))
            return;
}

void MonitorServer::Closed(QTcpSocket* socket) {
    const auto found = clients.find(socket);
    if (found == clients.end())
        return;
    // Bytes that came just before the close still count.
    bool stored = true;
    for (const QByteArray& chunk : found->second.Splitter.Feed(socket->readAll()))
        stored = stored && Store(socket, found->second, chunk);
    const QByteArray rest = found->second.Splitter.Flush();
    if (stored && !rest.isEmpty())
        Store(socket, found->second, rest);
    try {
        store.CloseConnection(found->second.ConnectionId, Now());
    } catch (const std::exception& e) {
        emit StoreFailed(QString::fromUtf8(e.what()));
    }
    clients.erase(found);
}

bool MonitorServer::Store(QTcpSocket* socket, Client& client, const QByteArray& chunk) {
    try {
        emit MessageStored(store.StoreMessage(client.ConnectionId, chunk, Now()));
        return true;
    } catch (const std::exception& e) {
        // Never shown without being stored: the workstation is cut off rather than half recorded (from
        // the event loop, since its client record is in use here).
        emit StoreFailed(QString::fromUtf8(e.what()));
        QMetaObject::invokeMethod(socket, &QAbstractSocket::abort, Qt::QueuedConnection);
        return false;
    }
}

} // namespace kavro::monitor
