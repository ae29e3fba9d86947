#include "exam/TimerList.h"

#include <algorithm>
#include <stdexcept>

namespace kavro {

TimerList::TimerList(int count, QObject* parent) : QObject(parent) {
    for (int i = 0; i < count; ++i) {
        auto entry = std::make_unique<Entry>();
        entry->Timer.setSingleShot(true);
        // A coarse timer may be 5 % late, which would show on a one-second display.
        entry->Timer.setTimerType(Qt::PreciseTimer);
        connect(&entry->Timer, &QTimer::timeout, this, [this, i] { OnTimeout(i); });
        timers.push_back(std::move(entry));
    }
}

TimerList::~TimerList() = default;

TimerList::Entry& TimerList::At(int index) const {
    if (index < 0 || index >= Count())
        throw std::out_of_range("timer index outside the timer list");
    return *timers[static_cast<size_t>(index)];
}

void TimerList::SetEnabled(int index, bool enabled) {
    Entry& entry = At(index);
    if (enabled == entry.Enabled)
        return;
    entry.Enabled = enabled;
    if (enabled) {
        entry.Since.start();
        Schedule(entry);
    } else {
        entry.Timer.stop();
    }
}

bool TimerList::Enabled(int index) const {
    return At(index).Enabled;
}

void TimerList::SetInterval(int index, int intervalMs) {
    Entry& entry = At(index);
    entry.Interval = intervalMs;
    if (entry.Enabled)
        Schedule(entry);
}

int TimerList::Interval(int index) const {
    return At(index).Interval;
}

int TimerList::RemainingTime(int index) const {
    const Entry& entry = At(index);
    if (!entry.Enabled || entry.Interval <= 0)
        return -1;
    return entry.Timer.remainingTime();
}

// Arms the single-shot QTimer for what is left of the interval counted from `since`.
void TimerList::Schedule(Entry& entry) {
    if (entry.Interval <= 0) {
        entry.Timer.stop();
        return;
    }
    const qint64 left = entry.Interval - entry.Since.elapsed();
    entry.Timer.start(static_cast<int>(std::max<qint64>(left, 0)));
}

void TimerList::OnTimeout(int index) {
    Entry& entry = At(index);
    if (!entry.Enabled)
        return;
    entry.Since.start();
    Schedule(entry);
    // The handler may disable the timer or change its interval; both act on the firing just armed.
    emit Fired(index);
}

} // namespace kavro
