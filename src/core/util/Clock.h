#pragma once
// The one clock the core reads: the date and time that runs, journals, report files and the password
// register are stamped with. The program uses the system's; tests set their own in one place.

#include <QDate>
#include <QDateTime>

namespace kavro {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDate Today() const = 0;
    /// The time of day as a fraction of a day, 0 at midnight.
    virtual double TimeOfDay() const = 0;
    /// Today at the time of day, to the millisecond.
    QDateTime Now() const;
};

/// The local date and time of the system.
const Clock& SystemClock();

} // namespace kavro
