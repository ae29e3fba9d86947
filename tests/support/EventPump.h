#pragma once
// The waiter of the core tests: like the interface's, it lets events run, so a timer can release a held file
// in the middle of the core's retries.

#include "util/Waiting.h"

namespace kavro::test {

class EventPump : public Waiter {
public:
    void Wait(int ms) override;
};

} // namespace kavro::test
