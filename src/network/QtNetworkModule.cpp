/*
 * Wraps a QTcpSocket as the core's TcpConnection and turns its signals into the owner's callbacks.
 * Connecting and reading run through Qt's event loop, while SendNow writes straight to the
 * socket's descriptor, past Qt's write buffer. Accepts stands apart: it probes an address with a
 * socket of its own and blocks until the outcome is known.
 */
#include "QtNetworkModule.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <cerrno>
#include <sys/socket.h>

namespace kavro {

namespace {

class QtTcpConnection final : public TcpConnection {
public:
    QtTcpConnection(Events events, std::int64_t readBufferBytes) : events(std::move(events)) {
        socket.setReadBufferSize(readBufferBytes);
        // The member is named through this because the parameter of the same name has already been
        // moved from.
        QObject::connect(&socket, &QTcpSocket::connected, [this] { Report(this->events.Connected); });
        QObject::connect(&socket, &QTcpSocket::disconnected, [this] { Report(this->events.Disconnected); });
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { Report(this->events.Readable); });
        QObject::connect(&socket, &QTcpSocket::errorOccurred, [this] { Report(this->events.Failed); });
    }

    ~QtTcpConnection() override {
        // The socket aborts its connection as it dies: nothing of its owner may hear of that.
        socket.disconnect();
    }

    void ConnectTo(std::uint32_t address, std::uint16_t port) override {
        socket.connectToHost(QHostAddress(address), port);
    }

    State Current() const override {
        switch (socket.state()) {
        case QAbstractSocket::UnconnectedState:
            return State::Unconnected;
        case QAbstractSocket::ConnectedState:
            return State::Connected;
        // Host lookup counts as connecting, and so does a close still waiting for buffered bytes
        // to go out.
        default:
            return State::Connecting;
        }
    }

    bool SendNow(std::string_view bytes) override {
        if (socket.state() != QAbstractSocket::ConnectedState)
            return true;
        const auto descriptor = static_cast<int>(socket.socketDescriptor());
        if (descriptor < 0)
            return true;
        // Without MSG_NOSIGNAL, a peer that has closed would raise SIGPIPE and could end the
        // process; here it is EPIPE and takes the branch below.
        const ssize_t sent = ::send(descriptor, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            // Aborting emits disconnected at once, so the owner's Disconnected callback runs
            // before false is returned.
            socket.abort();
            return false;
        }
        return true;
    }

    std::int64_t Buffered() const override { return socket.bytesToWrite(); }
    QByteArray ReadAll() override { return socket.readAll(); }
    void Abort() override { socket.abort(); }
    void Close() override { socket.close(); }

private:
    static void Report(const std::function<void()>& event) {
        // An owner may leave a callback empty; calling an empty std::function would throw.
        if (event)
            event();
    }

    Events events;
    QTcpSocket socket;
};

} // namespace

std::unique_ptr<TcpConnection> QtNetworkModule::NewConnection(TcpConnection::Events events,
                                                              std::int64_t readBufferBytes) {
    return std::make_unique<QtTcpConnection>(std::move(events), readBufferBytes);
}

// Holds the calling thread for up to timeoutMs; error is written only when the connection fails.
bool QtNetworkModule::Accepts(std::uint32_t address, std::uint16_t port, int timeoutMs, QString& error) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(address), port);
    const bool reached = socket.waitForConnected(timeoutMs);
    if (!reached)
        error = socket.errorString();
    socket.abort();
    return reached;
}

} // namespace kavro
