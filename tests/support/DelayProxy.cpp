/*
 * A single worker thread does all the socket work in Run's poll loop. Each accepted client gets a
 * Pair of two Directions; a chunk read from one socket waits in its Direction's queue until due
 * and is then sent to the other socket. The constructor opens the listener and a wake pipe before
 * it starts the thread. Other threads steer the loop through atomics and one-byte messages on that
 * pipe: 1 ends it, 2 makes it look again after a release.
 */
#include "DelayProxy.h"

#include <arpa/inet.h>
#include <chrono>
#include <deque>
#include <fcntl.h>
#include <list>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace kavro::test {

namespace {

using Clock = std::chrono::steady_clock;

struct Chunk {
    Clock::time_point Due;
    std::string Bytes;
};

// One direction of a relayed connection: what was read from `from`, held until due, then written to `to`.
struct Direction {
    int From = -1;
    int To = -1;
    // Chunks all get the same delay, so due times never decrease and the front is the next one
    // due.
    std::deque<Chunk> Held;
    bool Ended = false; // `From` closed: `To` is shut down once everything held went out
    bool ShutDown = false;
};

struct Pair {
    Direction Up;   // client to server
    Direction Down; // server to client
    // Starts true so that a client's first bytes count as a round trip. A request in two chunks
    // counts once: the first chunk turns this false, and only bytes from the server turn it true
    // again.
    bool AnswerSeen = true;
    bool Done = false;
};

int ConnectTo(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

} // namespace

// Binding to port 0 lets the kernel choose, and getsockname tells which port it chose. After any
// failed call `port` stays 0 and no thread runs, which the destructor allows for.
DelayProxy::DelayProxy(std::uint16_t targetPort, int oneWayMs) : target(targetPort), delayMs(oneWayMs) {
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 64) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe(wake) != 0)
        return;
    port = ntohs(address.sin_port);
    worker = std::thread([this] { Run(); });
}

void DelayProxy::StallAfter(std::uint64_t roundTrip) {
    stallAfter = roundTrip;
}

void DelayProxy::Release() {
    // Stored before the wake byte, so the loop reads the new limit when it wakes. Without the byte
    // it could sleep on, since stalled requests set no timeout.
    stallAfter = NoStall;
    const char wakeUp = 2;
    [[maybe_unused]] const ssize_t written = ::write(wake[1], &wakeUp, 1);
}

DelayProxy::~DelayProxy() {
    if (worker.joinable()) {
        const char stop = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake[1], &stop, 1);
        worker.join();
    }
    for (const int fd : {listener, wake[0], wake[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
}

void DelayProxy::Run() {
    std::list<Pair> pairs;
    const auto hold = std::chrono::milliseconds(delayMs);
    for (;;) {
        // Slots 0 and 1 are fixed, so `readers[i]` belongs to `polled[i + 2]`. The pointers stay
        // valid when a client is accepted below, because a std::list does not move its elements.
        std::vector<pollfd> polled{{wake[0], POLLIN, 0}, {listener, POLLIN, 0}};
        std::vector<Direction*> readers;
        for (Pair& pair : pairs) {
            for (Direction* d : {&pair.Up, &pair.Down}) {
                // An ended socket would stay readable and make poll return at once, over and over.
                if (!d->Ended) {
                    polled.push_back({d->From, POLLIN, 0});
                    readers.push_back(d);
                }
            }
        }
        // Sleeps until the next chunk is due, or something arrives; held requests are due only once
        // released.
        int timeout = -1;
        const Clock::time_point now = Clock::now();
        const bool stalled = roundTrips.load() >= stallAfter.load();
        for (Pair& pair : pairs) {
            for (Direction* d : {&pair.Up, &pair.Down}) {
                // Must match the test in the sending loop: a stalled chunk that is overdue would
                // otherwise give a timeout of 0 and make the loop spin.
                if (!d->Held.empty() && !(stalled && d == &pair.Up && pair.AnswerSeen)) {
                    const auto wait =
                        std::chrono::duration_cast<std::chrono::milliseconds>(d->Held.front().Due - now).count();
                    // Rounded up: with 4.6 ms left the cast gives 4 and poll waits 5. Without the
                    // extra one, the last fraction of a millisecond would pass in a loop of zero
                    // timeouts.
                    const int ms = wait < 0 ? 0 : static_cast<int>(wait) + 1;
                    timeout = timeout < 0 ? ms : std::min(timeout, ms);
                }
            }
        }
        if (::poll(polled.data(), polled.size(), timeout) < 0)
            continue;
        if (polled[0].revents) {
            char what = 0;
            if (::read(wake[0], &what, 1) == 1 && what == 2)
                continue; // released: what was held goes on
            break;
        }
        if (polled[1].revents & POLLIN) {
            const int client = ::accept(listener, nullptr, nullptr);
            const int server = client >= 0 ? ConnectTo(target) : -1;
            if (server < 0) {
                if (client >= 0)
                    ::close(client);
            } else {
                const int on = 1;
                ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                Pair& pair = pairs.emplace_back();
                pair.Up.From = client;
                pair.Up.To = server;
                pair.Down.From = server;
                pair.Down.To = client;
                ++connections;
            }
        }
        for (std::size_t i = 0; i < readers.size(); ++i) {
            if (!(polled[i + 2].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            Direction* d = readers[i];
            char buffer[65536];
            const ssize_t got = ::read(d->From, buffer, sizeof buffer);
            if (got <= 0) {
                d->Ended = true;
                continue;
            }
            d->Held.push_back({Clock::now() + hold, std::string(buffer, static_cast<std::size_t>(got))});
        }
        // Round trips are counted where the client's bytes leave the relay, in the order the link delivers.
        const Clock::time_point sent = Clock::now();
        for (Pair& pair : pairs) {
            for (Direction* d : {&pair.Up, &pair.Down}) {
                while (!d->Held.empty() && d->Held.front().Due <= sent) {
                    const std::string& bytes = d->Held.front().Bytes;
                    // With a limit of 2, the rest of the second request still passes because
                    // AnswerSeen is false, and the third is held. The count covers all
                    // connections, so a new connection's first request is held too.
                    if (d == &pair.Up && pair.AnswerSeen && roundTrips.load() >= stallAfter.load())
                        break; // the server has stopped: this request waits for the release
                    if (d == &pair.Up) {
                        if (pair.AnswerSeen)
                            ++roundTrips;
                        pair.AnswerSeen = false;
                    } else {
                        pair.AnswerSeen = true;
                    }
                    std::size_t put = 0;
                    while (put < bytes.size()) {
                        const ssize_t n = ::send(d->To, bytes.data() + put, bytes.size() - put, MSG_NOSIGNAL);
                        if (n <= 0)
                            break;
                        put += static_cast<std::size_t>(n);
                    }
                    d->Held.pop_front();
                }
                // The end is passed on as a half-close after the held bytes, so the opposite
                // direction can still deliver an answer.
                if (d->Ended && d->Held.empty() && !d->ShutDown) {
                    ::shutdown(d->To, SHUT_WR);
                    d->ShutDown = true;
                }
            }
            if (pair.Up.Ended && pair.Down.Ended && pair.Up.Held.empty() && pair.Down.Held.empty())
                pair.Done = true;
        }
        for (auto it = pairs.begin(); it != pairs.end();) {
            // Each socket is `From` in one direction and `To` in the other, so closing both `From`
            // descriptors closes each socket exactly once.
            if (it->Done) {
                ::close(it->Up.From);
                ::close(it->Down.From);
                it = pairs.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (Pair& pair : pairs) {
        ::close(pair.Up.From);
        ::close(pair.Down.From);
    }
}

} // namespace kavro::test
