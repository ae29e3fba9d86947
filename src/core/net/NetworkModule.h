#pragma once
// TCP connections come from a module loaded the first time one is needed: Qt Network and the
// libraries it pulls in (Kerberos, libproxy) cost every start of the program several milliseconds,
// and most workstations never report to a result server. The module (src/network) implements these
// interfaces with QTcpSocket; the core links no network library.

#include <QByteArray>
#include <QString>
#include <QtPlugin>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace kavro {

/// One client connection, driven by the event loop of the thread that made it.
class TcpConnection {
public:
    enum class State { Unconnected, Connecting, Connected };

    /// What the connection reports, on the thread that made it: mostly from its event loop, but a
    /// connection that fails at once reports it from inside ConnectTo or SendNow.
    struct Events {
        std::function<void()> Connected;
        std::function<void()> Disconnected;
        /// An error of the connection, the peer's hang-up among them.
        std::function<void()> Failed;
        std::function<void()> Readable;
    };

    virtual ~TcpConnection() = default;

    /// Starts connecting to an IPv4 address (host order); the outcome comes as an event.
    virtual void ConnectTo(std::uint32_t address, std::uint16_t port) = 0;
    virtual State Current() const = 0;
    /// Hands `bytes` to the system at once, past any buffer of the connection: what the system does not
    /// take now is dropped, so a peer that stops reading can never pile messages up in memory. False
    /// when the connection failed (it is then aborted); true also when nothing was taken.
    virtual bool SendNow(std::string_view bytes) = 0;
    /// Bytes waiting in the connection's own send buffer.
    virtual std::int64_t Buffered() const = 0;
    virtual QByteArray ReadAll() = 0;
    /// Closes at once and drops what is not yet sent.
    virtual void Abort() = 0;
    /// Closes after sending what the connection holds.
    virtual void Close() = 0;
};

class NetworkModule {
public:
    virtual ~NetworkModule() = default;

    /// A connection that keeps at most `readBufferBytes` of the peer's bytes unread.
    virtual std::unique_ptr<TcpConnection> NewConnection(TcpConnection::Events events, std::int64_t readBufferBytes) = 0;
    /// Whether a server accepts a connection at address:port within `timeoutMs` (blocking); when it does
    /// not, `error` says why.
    virtual bool Accepts(std::uint32_t address, std::uint16_t port, int timeoutMs, QString& error) = 0;
};

/// The module, loaded on the first call and kept until the program ends; nullptr when it cannot be
/// loaded, and then `error` (when given) says why, on every call.
NetworkModule* LoadNetworkModule(QString* error = nullptr);

} // namespace kavro

#define KAVRO_NETWORK_MODULE_IID "org.kavro.NetworkModule/1"
Q_DECLARE_INTERFACE(kavro::NetworkModule, KAVRO_NETWORK_MODULE_IID)
