#pragma once
// A waiter that lets the application's events (timers, sockets, painting, input) run during the core's
// waits: the interface gives it to the core, so the window stays drawn while a journal is held (the session
// refuses input meanwhile), and the core's tests use it so that a timer can release a held file mid-retry.
// It needs only a core application; without one it sleeps.

#include "util/Waiting.h"

namespace kavro {

class EventWaiter : public Waiter {
public:
    void Wait(int ms) override;
};

/// Installs an EventWaiter for the core for its lifetime.
class ScopedEventWaiter {
public:
    ScopedEventWaiter() { UseWaiter(&waiter); }
    ~ScopedEventWaiter() { UseWaiter(nullptr); }
    ScopedEventWaiter(const ScopedEventWaiter&) = delete;
    ScopedEventWaiter& operator=(const ScopedEventWaiter&) = delete;

private:
    EventWaiter waiter;
};

} // namespace kavro
