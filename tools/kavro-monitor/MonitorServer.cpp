#include "MonitorServer.h"

#include "net/ResultMessages.h"

#include <QTcpSocket>
#include <exception>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>

namespace kavro::monitor {

namespace {

// Files the monitor needs besides its connections: the database with its journal, Qt's own, a margin.
constexpr long ReservedFiles = 64;

long SoftFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1024;
    return limit.rlim_cur == RLIM_INFINITY ? 1L << 20 : static_cast<long>(limit.rlim_cur);
}

// A dead peer is given up after a minute of silence and five unanswered probes ten seconds apart.
constexpr int KeepAliveIdleSeconds = 60;
constexpr int KeepAliveIntervalSeconds = 10;
constexpr int KeepAliveProbes = 5;

void KeepAlive(QTcpSocket& socket) {
    socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    const auto descriptor = static_cast<int>(socket.socketDescriptor());
    for (const auto& [option, value] :
         {std::pair{TCP_KEEPIDLE, KeepAliveIdleSeconds}, std::pair{TCP_KEEPINTVL, KeepAliveIntervalSeconds},
          std::pair{TCP_KEEPCNT, KeepAliveProbes}})
        ::setsockopt(descriptor, IPPROTO_TCP, option, &value, sizeof value);
}

} // namespace

long RaiseOpenFileLimit() {
    // A desktop session starts programs with a soft limit of 1,024 files; the hard limit is there to be
    // taken, and a lab's connections need it.
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    return SoftFileLimit();
}

MonitorServer::MonitorServer(MonitorStore& store, QObject* parent) : QObject(parent), store(store) {
    connect(&server, &QTcpServer::newConnection, this, &MonitorServer::Accept);
}

MonitorServer::~MonitorServer() {
    for (auto& [socket, client] : clients)
        disconnect(socket, nullptr, this, nullptr);
}

bool MonitorServer::Listen(const QHostAddress& address, quint16 port, QString& error) {
    MaxConnections = static_cast<int>(std::max(16L, SoftFileLimit() - ReservedFiles));
    // A whole lab connects at the same moment: the system's default queue of 50 would drop the rest of
    // the connections for a second, which outlasts the workstations' wait before their INFO.
    server.setListenBacklogSize(1024);
    if (server.listen(address, port))
        return true;
    error = server.errorString();
    return false;
}

void MonitorServer::MakeRoom() {
    auto victim = clients.end();
    for (auto it = clients.begin(); it != clients.end(); ++it) {
        if (it->second.Closing)
            continue;
        if (victim == clients.end() || (victim->second.HasRun && !it->second.HasRun) ||
            (victim->second.HasRun == it->second.HasRun && it->second.LastActivity < victim->second.LastActivity))
            victim = it;
    }
    if (victim == clients.end())
        return;
    // Its Closed() stores what it had begun to send; the descriptor is free at once.
    victim->first->abort();
}

void MonitorServer::Accept() {
    while (QTcpSocket* socket = server.nextPendingConnection()) {
        // Qt reads no further than this while the last bytes wait: each connection's memory is bounded.
        socket->setReadBufferSize(MessageSplitter::MaxPending);
        KeepAlive(*socket);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QHostAddress peer = socket->peerAddress();
        bool isIPv4 = false;
        // A workstation on IPv4 reaching a dual-stack listener shows as its dotted address.
        const quint32 ipv4 = peer.toIPv4Address(&isIPv4);
        if (isIPv4)
            peer = QHostAddress(ipv4);
        const QString address = peer.toString();
        if (perAddress[address] >= MaxPerAddress) {
            socket->abort();
            continue;
        }
        if (static_cast<int>(clients.size()) >= MaxConnections)
            MakeRoom();
        qint64 id = 0;
        try {
            id = store.OpenConnection(address, Now());
        } catch (const std::exception& e) {
            emit StoreFailed(QString::fromUtf8(e.what()));
            socket->abort();
            continue;
        }
        Client& client = clients[socket];
        client.ConnectionId = id;
        client.Address = address;
        client.LastActivity = ++activity;
        ++perAddress[address];
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { Closed(socket); });
        const std::string reply = NumberMessage(static_cast<std::int32_t>(id));
        socket->write(reply.data(), static_cast<qint64>(reply.size()));
    }
}

void MonitorServer::Read(QTcpSocket* socket) {
    const auto found = clients.find(socket);
    if (found == clients.end() || found->second.Closing)
        return;
    found->second.LastActivity = ++activity;
    for (const QByteArray& chunk : found->second.Splitter.Feed(socket->readAll()))
        if (!Store(socket, found->second, chunk))
            return;
}

void MonitorServer::Closed(QTcpSocket* socket) {
    const auto found = clients.find(socket);
    if (found == clients.end())
        return;
    Client& client = found->second;
    // Bytes that came just before the close still count.
    bool stored = !client.Closing;
    if (stored) {
        for (const QByteArray& chunk : client.Splitter.Feed(socket->readAll()))
            stored = stored && Store(socket, client, chunk);
    }
    const QByteArray rest = client.Splitter.Flush();
    if (stored && !rest.isEmpty())
        Store(socket, client, rest);
    try {
        if (const qint64 lost = store.CloseConnection(client.ConnectionId, Now()))
            emit ConnectionLost(lost);
    } catch (const std::exception& e) {
        emit StoreFailed(QString::fromUtf8(e.what()));
    }
    if (--perAddress[client.Address] <= 0)
        perAddress.erase(client.Address);
    clients.erase(found);
}

void MonitorServer::Cut(QTcpSocket* socket, Client& client, const QString& reason) {
    client.Closing = true;
    try {
        emit MessageStored(store.StoreClosing(client.ConnectionId, reason, Now()));
    } catch (const std::exception& e) {
        emit StoreFailed(QString::fromUtf8(e.what()));
    }
    QMetaObject::invokeMethod(socket, &QAbstractSocket::abort, Qt::QueuedConnection);
}

bool MonitorServer::Store(QTcpSocket* socket, Client& client, const QByteArray& chunk) {
    if (client.Closing)
        return false;
    try {
        const StoredMessage message = store.StoreMessage(client.ConnectionId, chunk, Now());
        client.HasRun = client.HasRun || message.RunId != 0;
        client.Bytes += message.Size;
        if (!message.Parsed)
            client.JunkBytes += message.Size;
        emit MessageStored(message);
    } catch (const std::exception& e) {
        // Never shown without being stored: the workstation is cut off rather than half recorded (from
        // the event loop, since its client record is in use here).
        emit StoreFailed(QString::fromUtf8(e.what()));
        client.Closing = true;
        QMetaObject::invokeMethod(socket, &QAbstractSocket::abort, Qt::QueuedConnection);
        return false;
    }
    if (client.JunkBytes > MaxJunkBytes) {
        Cut(socket, client,
            QStringLiteral("closed by the monitor: more than %1 bytes that are no message").arg(MaxJunkBytes));
        return false;
    }
    if (client.Bytes > MaxConnectionBytes) {
        Cut(socket, client,
            QStringLiteral("closed by the monitor: more than %1 bytes on one connection").arg(MaxConnectionBytes));
        return false;
    }
    return true;
}

} // namespace kavro::monitor
