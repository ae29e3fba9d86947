#pragma once
// Every wait of the core (a file another workstation holds, a result server's answer) goes through one
// waiter that the program gives it. The core never runs the event loop itself: the interface's waiter may
// let events run, and the session refuses the acts that arrive meanwhile.

namespace kavro {

class Waiter {
public:
    virtual ~Waiter() = default;
    /// Returns after `ms` milliseconds (at once for 0 or less).
    virtual void Wait(int ms) = 0;
};

/// Makes `waiter` the one every Pause goes through; nullptr: the thread sleeps. The caller keeps it alive.
void UseWaiter(Waiter* waiter);

/// Waits `ms` milliseconds through the program's waiter.
void Pause(int ms);

} // namespace kavro
