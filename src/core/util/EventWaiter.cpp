#include "util/EventWaiter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

namespace kavro {

void EventWaiter::Wait(int ms) {
    QElapsedTimer clock;
    clock.start();
    if (ms <= 0) {
        // Even a zero wait lets the events that are already pending run.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        return;
    }
    if (!QCoreApplication::instance()) {
        QThread::msleep(static_cast<unsigned long>(ms));
        return;
    }
    // The timer only wakes the wait; processEvents blocks until some event arrives, so nothing spins.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    for (qint64 left = ms - clock.elapsed(); left > 0; left = ms - clock.elapsed()) {
        if (!wake.isActive())
            wake.start(static_cast<int>(left));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

} // namespace kavro
