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

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, so that logs stay plain text.
    RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}
    std::map<std::string, double> times;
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
            }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    std::map<std::string, std::string> firstOfFunction;
    void Keep(const std::string& name, double time) {
        const auto [it, added] = times.emplace(name, time);
        if (!added && time < it->second)
            it->second = time;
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
    if (table)
        std::fclose(table);
    if (more)
        more(reporter.times);
    benchmark::Shutdown();
    return status;
}

} // namespace kavro::bench
