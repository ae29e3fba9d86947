#pragma once
// A TCP relay on 127.0.0.1 that holds every byte for a while in each direction, as a slow link does, and
// counts the round trips its clients make: the times a client speaks again after the server has answered.
// It lets a test or benchmark put the tests' own servers at a campus link's distance.

#include <atomic>
#include <cstdint>
#include <thread>

namespace kavro::test {

class DelayProxy {
public:
    /// Relays to 127.0.0.1:`targetPort`, each direction held `oneWayMs`.
    DelayProxy(std::uint16_t targetPort, int oneWayMs);
    ~DelayProxy();
    DelayProxy(const DelayProxy&) = delete;
    DelayProxy& operator=(const DelayProxy&) = delete;

    /// The port clients connect to; 0 when the relay could not start.
    std::uint16_t Port() const { return port; }
    /// Round trips made through the relay since it started.
    std::uint64_t RoundTrips() const { return roundTrips.load(); }
    /// Connections accepted since it started.
    std::uint64_t Connections() const { return connections.load(); }
    /// From the round trip after the `roundTrip`-th on, nothing more reaches the server, as if it had
    /// stopped (its answers to what it already had still come back); Release lets what was held go on.
    void StallAfter(std::uint64_t roundTrip);
    void Release();

private:
    void Run();

    std::uint16_t target;
    int delayMs;
    int listener = -1;
    int wake[2] = {-1, -1};
    std::uint16_t port = 0;
    std::atomic<std::uint64_t> roundTrips{0};
    std::atomic<std::uint64_t> connections{0};
    static constexpr std::uint64_t NoStall = ~std::uint64_t{0};
    std::atomic<std::uint64_t> stallAfter{NoStall};
    std::thread worker;
};

} // namespace kavro::test
