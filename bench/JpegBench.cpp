// Decoding hostile progressive JPEG files against decoding a clean progressive picture of the same
// size: the file of 20,000 empty scans, the longest valid progression (2,112 scans), and a large grey
// picture followed by 20,000 valid empty AC scans (against the same picture without them).

#include "pictures/JpegDecoder.h"

#include "pictures/JpegFiles.h"

#include "RatioReport.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Test helpers generate the JPEG files in memory, each one once, and Decode times the program's
// decoder on them. The costly files are paired with a clean one of equal dimensions, so a ratio
// shows the price of the scans and not of the pixels. The colour files share the size given here,
// and the grey pair is 4000 x 4000.
constexpr int Width = 1600;
constexpr int Height = 1200;

const std::string& Clean() {
    static const std::string bytes = kavro::test::ProgressiveJpeg(Width, Height);
    return bytes;
}

const std::string& EmptyScans() {
    // Calling Clean() here builds the base picture first, whichever benchmark runs first.
    static const std::string bytes = kavro::test::WithEmptyScans(Clean(), 20000);
    return bytes;
}

const std::string& LongestProgression() {
    // The qualified name fetches the helper's scan script, not this function of the same name.
    static const std::vector<jpeg_scan_info> script = kavro::test::LongestProgression();
    static const std::string bytes = kavro::test::ProgressiveJpeg(Width, Height, &script);
    return bytes;
}

const std::string& CleanGrey() {
    static const std::string bytes = kavro::test::ProgressiveJpeg(4000, 4000, nullptr, true);
    return bytes;
}

const std::string& EmptyAcScans() {
    // The dimensions repeat those of CleanGrey and must change with them. At 4000 x 4000 a grey
    // picture has 500 x 500 = 250,000 blocks for a scan to cover.
    static const std::string bytes = kavro::test::WithEmptyAcScans(CleanGrey(), 4000, 4000, 20000);
    return bytes;
}

void Decode(benchmark::State& state, const std::string& bytes) {
    for (auto _ : state) {
        QImage image = kavro::DecodeJpeg(bytes);
        // A decoder that gave up early would look fast, so a null picture is reported as an error
        // instead of a time.
        if (image.isNull())
            state.SkipWithError("no picture");
        benchmark::DoNotOptimize(image);
    }
    state.counters["file_kb"] = static_cast<double>(bytes.size()) / 1024.0;
}

void BM_CleanProgressive(benchmark::State& state) {
    Decode(state, Clean());
}
void BM_EmptyScans(benchmark::State& state) {
    Decode(state, EmptyScans());
}
void BM_LongestProgression(benchmark::State& state) {
    Decode(state, LongestProgression());
}

void BM_CleanGrey(benchmark::State& state) {
    Decode(state, CleanGrey());
}
void BM_EmptyAcScans(benchmark::State& state) {
    Decode(state, EmptyAcScans());
}

BENCHMARK(BM_CleanProgressive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyScans)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongestProgression)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CleanGrey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyAcScans)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // With a clean decode of 20 ms, the first two files may take up to 60 ms each. The grey pair
    // has its own reference and a bound of 5.
    return kavro::bench::RunWithRatios(
        argc, argv,
        {{"empty_scans/clean", "BM_EmptyScans", "BM_CleanProgressive", 3.0},
         {"longest_progression/clean", "BM_LongestProgression", "BM_CleanProgressive", 3.0},
         {"empty_ac_scans/clean_grey", "BM_EmptyAcScans", "BM_CleanGrey", 5.0}});
}
