/*
 * Measures a step between a trace's construction and its Finish, reporting to the observer and to
 * standard error independently of each other.
 */
#include "util/TimingTrace.h"

#include <QtGlobal>
#include <atomic>
#include <cstdio>
#include <utility>

namespace kavro {

namespace {

std::atomic<std::uint64_t> requests{0};

TimingObserver& Observer() {
    static TimingObserver observer;
    return observer;
}

} // namespace

void CountServerRequest() {
    requests.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t ServerRequests() {
    return requests.load(std::memory_order_relaxed);
}

bool TimingTraceOn() {
    // Read once, on the first call; later changes to the environment have no effect.
    static const bool on = qEnvironmentVariableIntValue("KAVRO_DEBUG_TIMING") == 1;
    return on;
}

void SetTimingObserver(TimingObserver observer) {
    Observer() = std::move(observer);
}

TimingTrace::TimingTrace(const char* traced, std::string more)
    : step(traced), detail(std::move(more)), on(TimingTraceOn()), observed(static_cast<bool>(Observer())) {
    if (observed)
        Observer()(step, false);
    if (!on)
        return;
    // Taken after the observer's call, so its work is not measured. The counter is program-wide
    // and includes other threads' requests.
    requestsBefore = ServerRequests();
    clock.start();
}

TimingTrace::~TimingTrace() {
    Finish();
}

void TimingTrace::Finish() {
    // The exchange makes a second Finish, such as the destructor's, silent; the other test covers
    // an observer removed meanwhile.
    if (std::exchange(observed, false) && Observer())
        Observer()(step, true);
    if (!on)
        return;
    on = false;
    std::fprintf(stderr, "kavro-timing: %s%s%s share-operations=%llu ms=%.1f\n", step, detail.empty() ? "" : " ",
                 detail.c_str(), static_cast<unsigned long long>(ServerRequests() - requestsBefore),
                 static_cast<double>(clock.nsecsElapsed()) / 1e6);
    std::fflush(stderr);
}

} // namespace kavro
