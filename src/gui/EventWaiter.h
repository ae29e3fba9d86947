#pragma once
// The waiter the interface gives the core: its waits let the program's events (timers, sockets, painting,
// input) run, so the window stays drawn while a journal is held; the session refuses input meanwhile.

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
