/*
 * Joins a clock's date and day fraction into one timestamp, and hands out a single shared clock
 * that reads the system's local time.
 */
#include "util/Clock.h"

#include <QTime>
#include <cmath>

namespace kavro {

namespace {

class LocalClock final : public Clock {
public:
    QDate Today() const override { return QDate::currentDate(); }
    double TimeOfDay() const override { return QTime::currentTime().msecsSinceStartOfDay() / 86400000.0; }
};

} // namespace

QDateTime Clock::Now() const {
    // Rounding undoes the error of the division: 0.5 gives 43200000 ms, noon. The last modulo
    // keeps the value within a day, as QTime requires.
    const auto ms = static_cast<int>(std::llround(std::fmod(TimeOfDay(), 1.0) * 86400000.0)) % 86400000;
    return QDateTime(Today(), QTime::fromMSecsSinceStartOfDay(ms));
}

const Clock& SystemClock() {
    static const LocalClock clock;
    return clock;
}

} // namespace kavro
