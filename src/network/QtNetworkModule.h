#pragma once
// The network module: TCP connections on QTcpSocket, for the core's result-server client and the
// workstation check. Loaded by the core on first use (net/NetworkModule).

#include "net/NetworkModule.h"

#include <QObject>

namespace kavro {

class QtNetworkModule : public QObject, public NetworkModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KAVRO_NETWORK_MODULE_IID)
    Q_INTERFACES(kavro::NetworkModule)
public:
    std::unique_ptr<TcpConnection> NewConnection(TcpConnection::Events events, std::int64_t readBufferBytes) override;
    bool Accepts(std::uint32_t address, std::uint16_t port, int timeoutMs, QString& error) override;
};

} // namespace kavro
