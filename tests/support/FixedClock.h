#pragma once
// A clock that shows what the test set: the day, and the time of day that the test moves on.

#include "util/Clock.h"

namespace kavro::test {

struct FixedClock final : Clock {
    QDate Date = QDate::currentDate();
    double Time = 0.5; ///< the time of day in days
    FixedClock() = default;
    explicit FixedClock(QDate date, double time = 0.5) : Date(date), Time(time) {}
    QDate Today() const override { return Date; }
    double TimeOfDay() const override { return Time; }
};

} // namespace kavro::test
