#pragma once
// Repeating interval timers, identified by index, firing on the thread that owns the list.
// Unlike a bare QTimer, changing the interval of a running timer keeps the moment it counts from:
// the answer time-out of a question is counted from the previous answer even though the new
// question's limit is set after that.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <memory>
#include <vector>

namespace kavro {

class TimerList : public QObject {
    Q_OBJECT

public:
    /// `count` timers, each disabled with an interval of 1000 ms.
    explicit TimerList(int count, QObject* parent = nullptr);
    ~TimerList() override;

    int Count() const { return static_cast<int>(timers.size()); }

    /// Enabling a disabled timer starts its interval now; enabling an enabled one changes nothing.
    /// Disabling discards a pending firing.
    void SetEnabled(int index, bool enabled);
    bool Enabled(int index) const;

    /// Changes the interval; an enabled timer keeps counting from when it was enabled or last fired,
    /// and fires at once when the new interval has already passed. An interval of 0 or less never fires.
    void SetInterval(int index, int intervalMs);
    int Interval(int index) const;

    /// Milliseconds until the timer fires next, or -1 when it is disabled or has no positive interval.
    int RemainingTime(int index) const;

signals:
    void Fired(int index);

private:
    struct Entry {
        QTimer Timer;
        QElapsedTimer Since;
        int Interval = 1000;
        bool Enabled = false;
    };

    Entry& At(int index) const;
    void Schedule(Entry& entry);
    void OnTimeout(int index);

    std::vector<std::unique_ptr<Entry>> timers;
};

} // namespace kavro
