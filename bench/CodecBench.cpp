// Unscrambling against memcpy, and container loading against zlib's one-shot uncompress into a buffer
// of known size; prints each ratio with its bound after the run.

#include "files/Codec.h"
#include "files/ExamFiles.h"
#include "files/StreamContainer.h"

#include "RatioReport.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using kavro::MemoryStream;

// Each benchmark here is one half of a pair: a plain library call gives the floor, and the
// program's own routine is timed on the same bytes. The inputs are built once in function-local
// statics, on the first call and before a timing loop starts, so making them is not measured. A
// stored container carries one byte ahead of its zlib stream, which is why the raw zlib calls
// start at the second byte. At the end main hands the pairs, by benchmark name, to RunWithRatios.
constexpr size_t MiB = size_t(1) << 20;
// Scrambling in ScrambledInput and unscrambling in Unscramble64 must use the same key, so both
// take it from here.
const std::string benchKey = "78V<hYG#L.4cLXh%ZO?~%hCL";

// A linear congruential generator whose state wraps modulo 2^32. The low 8 bits are dropped
// because they repeat quickly: with an odd multiplier and an odd increment the lowest bit merely
// alternates. Fixed seeds make the data the same in each run.
uint32_t Next(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// Exam-like content: word salad in Windows-1251, incompressible picture bytes, and repeated blocks.
std::vector<std::pair<std::string, std::string>> MixedEntries(size_t total) {
    static const char* words[] = {"\xE2\xEE\xEF\xF0\xEE\xF1",
                                  "answer",
                                  "\xEE\xF2\xE2\xE5\xF2",
                                  "[V12]",
                                  "S1=",
                                  "Font=Arial,12",
                                  "\xE7\xE0\xE4\xE0\xF7\xE0",
                                  "&<hr>",
                                  "\r\n",
                                  "Q=",
                                  "picture.jpg"};
    std::vector<std::pair<std::string, std::string>> entries;
    uint32_t state = 12345;
    // Rounded down: 64 MiB / 48 gives 1,398,101 bytes per entry, so the entries hold 16 bytes less
    // than 64 MiB together.
    const size_t part = total / 48;
    for (int i = 0; i < 48; ++i) {
        std::string data;
        data.reserve(part);
        // The remainder picks the kind of content, 16 entries of each: text for 0, random bytes
        // for 1, a repeated block for 2.
        if (i % 3 == 0) {
            while (data.size() < part) {
                data += words[Next(state) % (sizeof(words) / sizeof(words[0]))];
                data += ' ';
            }
        } else if (i % 3 == 1) {
            while (data.size() < part)
                data.push_back(static_cast<char>(Next(state)));
        } else {
            std::string block;
            // 3000 bytes with values 0 to 39. The block is shorter than deflate's 32 KB window, so
            // each repetition can be coded as a match with the one before.
            for (int j = 0; j < 3000; ++j)
                block.push_back(static_cast<char>(Next(state) % 40));
            while (data.size() < part)
                data += block;
        }
        // The text and block loops overshoot. For 1,398,101 bytes, 467 blocks make 1,401,000, and
        // the last 2,899 are cut off here.
        data.resize(part);
        // Entry 0 is text and takes the name of the exam's text entry. The others are named as
        // pictures whatever they hold: entry 3 is text too, but is called pic3.bmp.
        entries.emplace_back(i == 0 ? std::string(kavro::ExamTextEntry) : "pic" + std::to_string(i) + ".bmp",
                             std::move(data));
    }
    return entries;
}

const std::string& MixedStored() {
    static const std::string stored = kavro::SaveContainer(MixedEntries(64 * MiB), true, kavro::CompressionLevel::Max);
    return stored;
}

// Zeros deflate to a tiny fraction of their size, so here the time goes into producing output
// rather than reading input.
const std::string& ZerosStored() {
    static const std::string stored = kavro::SaveContainer({{"zeros", std::string(256 * MiB, '\0')}}, true);
    return stored;
}

const std::string& ScrambledInput() {
    static const std::string scrambled = [] {
        std::string plain(64 * MiB, '\0');
        uint32_t state = 99;
        for (char& c : plain)
            c = static_cast<char>(Next(state));
        return kavro::ScrambleWithHeader(plain, benchKey, 150);
    }();
    return scrambled;
}

// Finds the inflated size by inflating once. The length goes in as the room available and comes
// out as the bytes written, so a payload has to fit in 512 MiB.
size_t PayloadSize(const std::string& stored) {
    std::vector<char> out(512 * MiB);
    uLongf length = out.size();
    uncompress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(stored.data() + 1),
               stored.size() - 1);
    return length;
}

// The target is allocated and zeroed before the loop, so its pages are already in memory and only
// the copy is timed.
void Memcpy64(benchmark::State& state) {
    const std::string& source = ScrambledInput();
    std::string target(source.size(), '\0');
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}

void Unscramble64(benchmark::State& state) {
    const MemoryStream source(ScrambledInput());
    MemoryStream target;
    for (auto _ : state) {
        kavro::UnscrambleStream(source, target, benchKey, "");
        benchmark::DoNotOptimize(target.Data().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.Size()));
}

// The best a reader can do: the inflated size known in advance, one call, one buffer.
void Uncompress(benchmark::State& state, const std::string& stored) {
    const size_t size = PayloadSize(stored);
    for (auto _ : state) {
        // A plain new leaves the bytes unset, while a vector or make_unique would first write
        // zeros over the whole buffer and slow the reference. The allocation stays inside the loop
        // because LoadContainer also starts with a new container each time.
        std::unique_ptr<char[]> out(new char[size]);
        // Set again in each pass, since uncompress overwrites it with the size it wrote.
        uLongf length = size;
        if (uncompress(reinterpret_cast<Bytef*>(out.get()), &length, reinterpret_cast<const Bytef*>(stored.data() + 1),
                       stored.size() - 1) != Z_OK)
            state.SkipWithError("uncompress failed");
        benchmark::DoNotOptimize(out.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void LoadContainer(benchmark::State& state, const std::string& stored) {
    const MemoryStream input(stored);
    const size_t size = PayloadSize(stored);
    for (auto _ : state) {
        kavro::StreamContainer list;
        list.LoadContainer(input);
        benchmark::DoNotOptimize(list.Count());
    }
    // Counts inflated bytes, as Uncompress does, so the two throughput figures can be compared
    // directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void UncompressMixed64(benchmark::State& state) {
    Uncompress(state, MixedStored());
}
void LoadContainerMixed64(benchmark::State& state) {
    LoadContainer(state, MixedStored());
}
void UncompressZeros256(benchmark::State& state) {
    Uncompress(state, ZerosStored());
}
void LoadContainerZeros256(benchmark::State& state) {
    LoadContainer(state, ZerosStored());
}

BENCHMARK(Memcpy64)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(Unscramble64)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(UncompressMixed64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LoadContainerMixed64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(UncompressZeros256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LoadContainerZeros256)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Each entry is a label, the measured benchmark, its reference and the highest ratio allowed.
    // If memcpy takes 10 ms, unscrambling may take 13. The names must match the functions
    // registered above.
    return kavro::bench::RunWithRatios(
        argc, argv,
        {{"unscramble 64 MiB / memcpy", "Unscramble64", "Memcpy64", 1.3},
         {"LoadContainer mixed 64 MiB / uncompress", "LoadContainerMixed64", "UncompressMixed64", 1.05},
         {"LoadContainer zeros 256 MiB / uncompress", "LoadContainerZeros256", "UncompressZeros256", 1.05}});
}
