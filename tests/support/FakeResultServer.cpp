/*
 * Plays the result server inside the test's own Qt event loop. The signal handlers of
 * FakeResultServer fill one Connection record per client, and the test reads those records while
 * WaitFor keeps events running; without events nothing is accepted or received. DeafServer uses a
 * bare socket and needs no events, as the kernel alone completes its connections.
 */
#include "support/FakeResultServer.h"
#include "util/Waiting.h"

#include "util/FileBackends.h"

#include <QElapsedTimer>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace kavro::test {

bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so it still counts when it comes true during the
    // last pause, and it is tested at least once even with `ms` 0.
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        Pause(5);
    }
    return true;
}

FakeResultServer::FakeResultServer(const QHostAddress& address, std::uint16_t port) : address(address) {
    server.listen(address, port);
    // Kept because QTcpServer reports port 0 once closed, and Start must listen on the same port.
    this->port = server.serverPort();
    QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            // On the heap, so the pointer captured by the handlers survives growth of the vector.
            auto connection = std::make_unique<Connection>();
            Connection* c = connection.get();
            c->Socket = socket;
            connections.push_back(std::move(connection));
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, c] {
                // Taken before the append, so the reply goes out once, however many pieces the
                // request comes in.
                const bool first = c->Received.isEmpty();
                c->Received += c->Socket->readAll();
                if (first && reply == Reply::AfterFirstBytes)
                    c->Socket->write(replyBytes);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [c] { c->Closed = true; });
            if (reply == Reply::OnConnect)
                socket->write(replyBytes);
            if (onConnect)
                onConnect(socket);
        }
    });
}

// `connections` is destroyed before `server`, which then deletes its child sockets; a
// `disconnected` signal from one of them would write to a freed record.
FakeResultServer::~FakeResultServer() {
    for (auto& c : connections)
        QObject::disconnect(c->Socket, nullptr, nullptr, nullptr);
}

void FakeResultServer::Stop() {
    // Closing the listener leaves accepted sockets open, hence the loop. The records are kept, so
    // connections made after Start get the next indexes.
    server.close();
    for (auto& c : connections)
        if (!c->Closed)
            c->Socket->close();
}

bool FakeResultServer::Start() {
    return server.listen(address, port);
}

std::string FakeResultServer::Received(std::size_t index) const {
    if (index >= connections.size())
        return "<no connection " + std::to_string(index) + ">";
    return connections[index]->Received.toStdString();
}

bool FakeResultServer::WaitClosed(std::size_t index, int ms) const {
    return WaitFor([&] { return index < connections.size() && connections[index]->Closed; }, ms);
}

std::uint16_t RefusingPort() {
    // A port just freed by a listener: nothing else on 127.0.0.1 takes it within a test.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        throw std::runtime_error("no free port");
    const std::uint16_t port = probe.serverPort();
    probe.close();
    return port;
}

DeafServer::DeafServer() {
    descriptor = ::socket(AF_INET, SOCK_STREAM, 0);
    // Small buffers for the connections it never accepts: the sender's fill after a few kilobytes.
    const int small = 4096;
    // Set before listen, since connections inherit the listener's buffer size.
    if (descriptor >= 0)
        ::setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (descriptor < 0 || ::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(descriptor, 4) != 0 || ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("the deaf server cannot listen");
    port = ntohs(address.sin_port);
}

DeafServer::~DeafServer() {
    if (descriptor >= 0)
        ::close(descriptor);
}

} // namespace kavro::test
