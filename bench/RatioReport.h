#pragma once
// Runs the registered benchmarks and prints, for each named pair measured in the same run, the ratio
// of their times per iteration against its bound. Exits non-zero when a bound is exceeded.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kavro::bench {

struct RatioBound {
    const char* Name;
    const char* Measured; ///< benchmark name as registered (with its /arguments, if any)
    const char* Baseline;
    double Bound;
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                // By the full name ("Name/arg/real_time") and by the function's name alone.
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
                times.emplace(run.run_name.function_name, run.GetAdjustedRealTime());
            }
        ConsoleReporter::ReportRuns(runs);
    }
};

/// Runs the benchmarks and prints the ratios; `more`, when given, prints further figures from the times.
inline int RunWithRatios(int argc, char** argv, const std::vector<RatioBound>& ratios,
                         const std::function<void(const std::map<std::string, double>&)>& more = {}) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    int status = 0;
    for (const RatioBound& r : ratios) {
        const auto measured = reporter.times.find(r.Measured);
        const auto baseline = reporter.times.find(r.Baseline);
        if (measured == reporter.times.end() || baseline == reporter.times.end() || baseline->second <= 0)
            continue;
        const double ratio = measured->second / baseline->second;
        std::printf("ratio %s = %.3f (bound %.2f)%s\n", r.Name, ratio, r.Bound, ratio > r.Bound ? " EXCEEDED" : "");
        status |= ratio > r.Bound ? 1 : 0;
    }
    if (more)
        more(reporter.times);
    benchmark::Shutdown();
    return status;
}

} // namespace kavro::bench
