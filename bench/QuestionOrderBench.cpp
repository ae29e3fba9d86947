// Random question order of a full exam (1024 questions): the shuffle against the redraw-on-repeat
// loop it replaces, which is the baseline here.

#include "exam/ExamRun.h"
#include "util/Random.h"

#include "RatioReport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

using kavro::ExamRun;

// Draw each place until the value is none of the places before it.
void RejectionOrder(ExamRun& run, int lastQuestion, kavro::Random& random) {
    const int n = lastQuestion + 1;
    run.QuestionOrder[0] = random.Below(n);
    for (int k = 1; k < n; ++k) {
        int v;
        do
            v = random.Below(n);
        while (std::find(run.QuestionOrder.begin(), run.QuestionOrder.begin() + k, v) != run.QuestionOrder.begin() + k);
        run.QuestionOrder[k] = v;
    }
}

void BM_Rejection(benchmark::State& state) {
    auto run = std::make_unique<ExamRun>();
    kavro::Random random(1);
    for (auto _ : state) {
        RejectionOrder(*run, kavro::MaxQuestions - 1, random);
        benchmark::DoNotOptimize(run->QuestionOrder.data());
    }
}

void BM_Shuffle(benchmark::State& state) {
    auto run = std::make_unique<ExamRun>();
    kavro::Random random(1);
    for (auto _ : state) {
        kavro::BuildQuestionOrder(*run, kavro::MaxQuestions - 1, true, random);
        benchmark::DoNotOptimize(run->QuestionOrder.data());
    }
}

BENCHMARK(BM_Rejection);
BENCHMARK(BM_Shuffle);

} // namespace

int main(int argc, char** argv) {
    return kavro::bench::RunWithRatios(argc, argv,
                                       {{"shuffle / rejection redraws", "BM_Shuffle", "BM_Rejection", 0.05}});
}
