#pragma once
// A result server for tests, on 127.0.0.1 and a free port: it keeps what each connection sent, can
// answer NUMBER at once, after the first bytes, or never, and can go away and come back on its port;
// and a port that refuses connections.

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kavro::test {

/// Runs events until `done` is true or `ms` have passed; true when it became true.
bool WaitFor(const std::function<bool()>& done, int ms = 3000);

class FakeResultServer {
public:
    enum class Reply { Never, OnConnect, AfterFirstBytes };

    /// Listens on 127.0.0.1 at a free port, or at the address and port given.
    explicit FakeResultServer(const QHostAddress& address = QHostAddress::LocalHost, std::uint16_t port = 0);
    ~FakeResultServer();

    bool Listening() const { return server.isListening(); }
    /// Gone, as a server that stopped or whose line was cut: every connection it holds is closed and
    /// new ones are refused, until Start.
    void Stop();
    /// Listens again on the same port; false when it cannot.
    bool Start();
    std::uint16_t Port() const { return server.serverPort(); }

    /// What the server sends, and when.
    Reply reply = Reply::Never;
    QByteArray replyBytes = "NUMBER5";
    /// Called on each new connection (for closing it at a chosen moment, flooding it...).
    std::function<void(QTcpSocket*)> onConnect;

    struct Connection {
        QTcpSocket* Socket = nullptr;
        QByteArray Received;
        bool Closed = false;
    };
    const std::vector<std::unique_ptr<Connection>>& Connections() const { return connections; }
    /// Everything connection `index` sent, as text.
    std::string Received(std::size_t index = 0) const;
    /// Waits until connection `index` has been closed by the client.
    bool WaitClosed(std::size_t index = 0, int ms = 3000) const;

private:
    QTcpServer server;
    QHostAddress address;
    std::uint16_t port = 0;
    std::vector<std::unique_ptr<Connection>> connections;
};

/// A port on 127.0.0.1 where nothing listens: connecting to it is refused.
std::uint16_t RefusingPort();

/// A socket that listens on 127.0.0.1 and never accepts or reads: the kernel completes connections and
/// then lets the sender's buffers fill.
class DeafServer {
public:
    DeafServer();
    ~DeafServer();
    std::uint16_t Port() const { return port; }

private:
    int descriptor = -1;
    std::uint16_t port = 0;
};

} // namespace kavro::test
