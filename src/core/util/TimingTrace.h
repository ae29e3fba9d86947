#pragma once
// What a lab's administrator (and the lab test) measures of a workstation: with KAVRO_DEBUG_TIMING=1 in
// the environment, the program writes one line to standard error for each traced step, as
//   kavro-timing: <step> [<detail>] share-operations=<requests to file servers> ms=<milliseconds>
// Without it nothing is measured or written.

#include <QElapsedTimer>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kavro {

/// Counts one request sent to a file server (a share backend calls it for every call that waits for an
/// answer).
void CountServerRequest();
/// The requests sent to file servers since the program started.
std::uint64_t ServerRequests();

/// True when KAVRO_DEBUG_TIMING asks for the lines.
bool TimingTraceOn();

/// Told when each traced step starts (`finished` false) and ends, on the thread that traces it; for
/// tests and benchmarks, which measure what the program does not see (round trips on the wire, say).
using TimingObserver = std::function<void(std::string_view step, bool finished)>;
/// Sets the observer (an empty one removes it).
void SetTimingObserver(TimingObserver observer);

/// Traces the step from its construction to Finish() or its end, whichever comes first.
class TimingTrace {
public:
    /// `step`: a word ("run-end"); `detail`: more words ("position=3"), may be empty.
    explicit TimingTrace(const char* step, std::string detail = {});
    ~TimingTrace();
    TimingTrace(const TimingTrace&) = delete;
    TimingTrace& operator=(const TimingTrace&) = delete;

    void Finish();

private:
    const char* step;
    std::string detail;
    bool on;
    bool observed;
    std::uint64_t requestsBefore = 0;
    QElapsedTimer clock;
};

} // namespace kavro
