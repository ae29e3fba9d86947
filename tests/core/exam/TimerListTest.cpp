#include "exam/TimerList.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <functional>
#include <stdexcept>

namespace kavro {
namespace {

// Runs the event loop until `done` holds or `timeoutMs` have passed; answers `done`.
bool RunUntil(const std::function<bool()>& done, int timeoutMs) {
    return QTest::qWaitFor(done, timeoutMs);
}

// Keeps handling events while it waits; a plain sleep would block the timers under test.
void RunFor(int ms) {
    QTest::qWait(ms);
}

TEST(TimerList, ChangingTheIntervalOfARunningTimerKeepsItsStartPoint) {
    TimerList timers(2);
    QElapsedTimer clock;
    qint64 firedAt = -1;
    QObject::connect(&timers, &TimerList::Fired, [&](int index) {
        if (index == 1 && firedAt < 0)
            firedAt = clock.elapsed();
    });
    timers.SetInterval(1, 600);
    clock.start();
    timers.SetEnabled(1, true);
    RunFor(300);
    timers.SetInterval(1, 800);
    // Counted from the enabling: at most 500 ms left, where a restart would leave 800. A busy machine only
    // makes it less, so this holds however late the wait returned.
    EXPECT_LE(timers.RemainingTime(1), 800 - 300);
    ASSERT_TRUE(RunUntil([&] { return firedAt >= 0; }, 10000));
    // Not at the old 600 ms: the new interval counts. A late firing says nothing about the timer.
    EXPECT_GE(firedAt, 700);
}

TEST(TimerList, ShorterIntervalThatHasAlreadyPassedFiresAtOnce) {
    TimerList timers(1);
    int fired = 0;
    QObject::connect(&timers, &TimerList::Fired, [&](int) { ++fired; });
    timers.SetInterval(0, 5000);
    timers.SetEnabled(0, true);
    RunFor(100);
    timers.SetInterval(0, 50);
    EXPECT_EQ(timers.RemainingTime(0), 0);
    EXPECT_TRUE(RunUntil([&] { return fired > 0; }, 10000));
}

TEST(TimerList, EnablingAnEnabledTimerDoesNotRestartIt) {
    TimerList timers(1);
    timers.SetInterval(0, 1000);
    timers.SetEnabled(0, true);
    RunFor(300);
    timers.SetEnabled(0, true);
    EXPECT_LE(timers.RemainingTime(0), 1000 - 300);
}

TEST(TimerList, DisablingDiscardsThePendingFiringAndReenablingCountsAfresh) {
    TimerList timers(1);
    int fired = 0;
    QObject::connect(&timers, &TimerList::Fired, [&](int) { ++fired; });
    timers.SetInterval(0, 400);
    timers.SetEnabled(0, true);
    RunFor(300);
    timers.SetEnabled(0, false);
    EXPECT_EQ(timers.RemainingTime(0), -1);
    RunFor(300);
    EXPECT_EQ(fired, 0);
    timers.SetEnabled(0, true);
    // Kept, the old start would leave nothing of the 400 ms: the 600 ms since have used them all.
    EXPECT_GT(timers.RemainingTime(0), 200);
}

TEST(TimerList, RepeatsUntilItsHandlerDisablesIt) {
    TimerList timers(2);
    int fired = 0;
    QObject::connect(&timers, &TimerList::Fired, [&](int index) {
        EXPECT_EQ(index, 0);
        if (++fired == 3)
            timers.SetEnabled(0, false);
    });
    timers.SetInterval(0, 40);
    timers.SetEnabled(0, true);
    EXPECT_TRUE(RunUntil([&] { return fired >= 3; }, 10000));
    RunFor(200);
    EXPECT_EQ(fired, 3);
    EXPECT_FALSE(timers.Enabled(0));
}

TEST(TimerList, ZeroIntervalNeverFiresAndBadIndexesAreRefused) {
    TimerList timers(1);
    int fired = 0;
    QObject::connect(&timers, &TimerList::Fired, [&](int) { ++fired; });
    EXPECT_EQ(timers.Interval(0), 1000);
    timers.SetInterval(0, 0);
    timers.SetEnabled(0, true);
    // An enabled timer with interval 0 has no pending firing, and RemainingTime reports that as
    // -1, the same as for a disabled one.
    EXPECT_EQ(timers.RemainingTime(0), -1);
    RunFor(100);
    EXPECT_EQ(fired, 0);
    EXPECT_THROW(timers.SetEnabled(1, true), std::out_of_range);
    EXPECT_THROW(timers.Interval(-1), std::out_of_range);
}

} // namespace
} // namespace kavro
