/*
 * One global pointer decides where every pause goes.
 */
#include "util/Waiting.h"

#include <QThread>

namespace kavro {

namespace {

Waiter* programWaiter = nullptr;

} // namespace

void UseWaiter(Waiter* waiter) {
    programWaiter = waiter;
}

void Pause(int ms) {
    // Without a waiter, -1 cast to unsigned would become a huge sleep, hence the check.
    if (programWaiter)
        programWaiter->Wait(ms);
    else if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

} // namespace kavro
