#pragma once
// Runs the registered benchmarks and prints, for each named pair measured in the same run, the ratio
// of their times per iteration against its bound. Exits non-zero when a bound is exceeded.
// With KAVRO_BENCH_RATIOS set to a file name, each ratio is also appended there as one line of
// name, ratio and bound separated by tabs ("-" for a ratio that could not be measured), which
// scripts/run-benchmarks.sh gathers into one table.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace kavro::bench {

struct RatioBound {
    const char* Name;
    const char* Measured; ///< benchmark name as registered (with its /arguments, if any)
    const char* Baseline;
    double Bound;
};

/// A figure that is a ratio already (peak memory against the input, say): a counter of one benchmark,
/// named as RatioBound::Measured is.
struct CounterBound {
    const char* Name;
    const char* Benchmark; ///< benchmark name as registered
    const char* Counter;
    double Bound;
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, so that logs stay plain text.
    RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}
    std::map<std::string, double> times;
    /// "benchmark:counter" -> value (by full name and by function name, as the times), the highest of
    /// repeated runs: these are costs.
    std::map<std::string, double> counters;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                // By the full name ("Name/arg/real_time") and by the function's name alone, which stands
                // for its first argument set; of repeated runs the fastest, the least disturbed one.
                const std::string full = run.benchmark_name();
                const auto first = firstOfFunction.emplace(run.run_name.function_name, full).first;
                Keep(full, run.GetAdjustedRealTime());
                if (first->second == full)
                    Keep(run.run_name.function_name, run.GetAdjustedRealTime());
                for (const auto& [name, counter] : run.counters) {
                    KeepHighest(full + ":" + name, counter.value);
                    if (first->second == full)
                        KeepHighest(run.run_name.function_name + ":" + name, counter.value);
                }
            }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    std::map<std::string, std::string> firstOfFunction;
    void KeepHighest(const std::string& name, double value) {
        const auto [it, added] = counters.emplace(name, value);
        if (!added && value > it->second)
            it->second = value;
    }
    void Keep(const std::string& name, double time) {
        const auto [it, added] = times.emplace(name, time);
        if (!added && time < it->second)
            it->second = time;
    }
};

/// Runs the benchmarks and prints the ratios, then the counters of `figures` against their bounds;
/// `more`, when given, prints further figures from the times.
inline int RunWithRatios(int argc, char** argv, const std::vector<RatioBound>& ratios,
                         const std::function<void(const std::map<std::string, double>&)>& more = {},
                         const std::vector<CounterBound>& figures = {}) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    int status = 0;
    const char* tableName = std::getenv("KAVRO_BENCH_RATIOS");
    std::FILE* table = tableName && *tableName ? std::fopen(tableName, "a") : nullptr;
    for (const RatioBound& r : ratios) {
        const auto measured = reporter.times.find(r.Measured);
        const auto baseline = reporter.times.find(r.Baseline);
        if (measured == reporter.times.end() || baseline == reporter.times.end() || baseline->second <= 0) {
            if (table)
                std::fprintf(table, "%s\t-\t%.2f\n", r.Name, r.Bound);
            continue;
        }
        const double ratio = measured->second / baseline->second;
        std::printf("ratio %s = %.3f (bound %.2f)%s\n", r.Name, ratio, r.Bound, ratio > r.Bound ? " EXCEEDED" : "");
        if (table)
            std::fprintf(table, "%s\t%.3f\t%.2f\n", r.Name, ratio, r.Bound);
        status |= ratio > r.Bound ? 1 : 0;
    }
    for (const CounterBound& f : figures) {
        const auto value = reporter.counters.find(std::string(f.Benchmark) + ":" + f.Counter);
        if (value == reporter.counters.end()) {
            if (table)
                std::fprintf(table, "%s\t-\t%.2f\n", f.Name, f.Bound);
            continue;
        }
        const double ratio = value->second;
        std::printf("ratio %s = %.3f (bound %.2f)%s\n", f.Name, ratio, f.Bound, ratio > f.Bound ? " EXCEEDED" : "");
        if (table)
            std::fprintf(table, "%s\t%.3f\t%.2f\n", f.Name, ratio, f.Bound);
        status |= ratio > f.Bound ? 1 : 0;
    }
    if (table)
        std::fclose(table);
    if (more)
        more(reporter.times);
    benchmark::Shutdown();
    return status;
}

} // namespace kavro::bench
