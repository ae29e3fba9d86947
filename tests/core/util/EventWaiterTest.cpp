// The waiter that lets the events run: it runs due timers and sleeps between them.
#include "util/EventWaiter.h"

#include <QElapsedTimer>
#include <QTimer>
#include <ctime>
#include <gtest/gtest.h>

namespace kavro {
namespace {

TEST(EventWaiterTest, WaitsTheTimeAndRunsDueTimers) {
    EventWaiter waiter;
    bool fired = false;
    QTimer::singleShot(30, [&] { fired = true; });
    QElapsedTimer clock;
    clock.start();
    waiter.Wait(100);
    EXPECT_GE(clock.elapsed(), 100);
    EXPECT_TRUE(fired);
}

TEST(EventWaiterTest, SleepsInsteadOfSpinning) {
    EventWaiter waiter;
    const std::clock_t cpuBefore = std::clock();
    waiter.Wait(300);
    const double cpuMs = 1000.0 * double(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    EXPECT_LT(cpuMs, 100.0);
}

} // namespace
} // namespace kavro
