// The exam loader walks every question section of a large exam; that walk must stay within a small
// multiple of merely splitting the text into lines. Also checks that RemoveLineBreaks stays linear.
#include "files/TextLines.h"

#include "RatioReport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <map>
#include <string>
#include <vector>

using namespace kavro;

namespace {

constexpr int QuestionCount = 1024;

// Cyrillic words in Windows-1251, so lines have the length and bytes of a real exam.
const std::string Word1 = "\xc2\xee\xef\xf0\xee\xf1";                 // Вопрос
const std::string Word2 = "\xee\xf2\xe2\xe5\xf2";                     // ответ
const std::string Word3 = "\xef\xf0\xe0\xe2\xe8\xeb\xfc\xed\xfb\xe9"; // правильный

std::string ExamText() {
    std::string t = "[Setup]\r\nUniLang=0\r\nLanguage=0\r\nTipResult=0\r\nRandomQ=1\r\nAllQ=1024\r\n"
                    "FontHelpExam=MS Sans Serif,0,0,-2147483640,0,10\r\nTopStr=" +
                    Word1 + "\r\n[FontTopStr]\r\nName=Arial\r\nSize=14\r\n";
    for (int q = 0; q < QuestionCount; ++q) {
        const std::string n = std::to_string(q);
        t += "[V" + n + "]\r\n";
        t += "Vopros=" + Word1 + " " + n + ": " + Word3 + " " + Word2 + "&<hr>" + Word1 + " " + Word2 + " " + Word3 +
             " " + Word2 + "?\r\n";
        t += "Form=1\r\nAllW=4\r\nCorNo=" + std::to_string(q % 4 + 1) + "\r\nAR=1\r\n";
        for (int s = 1; s <= 2; ++s)
            t += "S" + std::to_string(s) + "=" + Word2 + " " + std::to_string(s) + " " + Word3 + " " + Word2 + "\r\n";
        t += "AT=" + std::to_string(30 + q % 60) + "\r\n";
        t += "\r\n";
    }
    return t;
}

const std::string& Exam() {
    static const std::string text = ExamText();
    return text;
}

// The baseline: one plain pass that cuts the text into a fresh list of lines (memchr for the line ends).
std::vector<std::string> PlainSplit(const std::string& text) {
    std::vector<std::string> lines;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        const char* stop = nl ? nl : end;
        lines.emplace_back(p, stop > p && stop[-1] == '\r' ? stop - 1 : stop);
        p = stop + 1;
    }
    return lines;
}

void BM_PlainSplit(benchmark::State& state) {
    for (auto _ : state) {
        auto lines = PlainSplit(Exam());
        benchmark::DoNotOptimize(lines.data());
    }
}
BENCHMARK(BM_PlainSplit);

void BM_QuestionWalk(benchmark::State& state) {
    int64_t total = 0;
    for (auto _ : state) {
        const TextLines text(Exam());
        TextLines section;
        for (int q = 0; q < QuestionCount; ++q) {
            if (FindSection(text, section, "V" + std::to_string(q)))
                total += ReadInteger(section, "AT", 0);
        }
        benchmark::DoNotOptimize(total);
    }
    if (total == 0)
        state.SkipWithError("no question found");
}
BENCHMARK(BM_QuestionWalk);

std::string LongText(size_t units) {
    std::string t;
    for (size_t i = 0; i < units; ++i)
        t += "line of text\r\n\r\r\n\n";
    return t;
}

void BM_RemoveLineBreaks(benchmark::State& state) {
    const std::string text = LongText(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        auto out = RemoveLineBreaks(text);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_RemoveLineBreaks)->Arg(1 << 15);

// The baseline of linearity: eight texts of an eighth of the size, one after another.
void BM_RemoveLineBreaksEighths(benchmark::State& state) {
    const std::string text = LongText(static_cast<size_t>(state.range(0)) / 8);
    for (auto _ : state)
        for (int i = 0; i < 8; ++i) {
            auto out = RemoveLineBreaks(text);
            benchmark::DoNotOptimize(out.data());
        }
}
BENCHMARK(BM_RemoveLineBreaksEighths)->Arg(1 << 15);

// Heap in use now (glibc's own count: small blocks and mapped ones).
double HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// A [Setup] of 20 MB of ordinary key lines, read as the program reads an exam: the text split into lines
// and the section looked up again and again, a few of the sections alive at once. Reported as the peak
// heap against the size of the text, the text itself included.
void BM_LargeSetupMemory(benchmark::State& state) {
    std::string text = "[Setup]\r\n";
    for (int i = 0; text.size() < (20u << 20); ++i)
        text += "Key" + std::to_string(i) + "=" + Word1 + " " + Word2 + " " + Word3 + "\r\n";
    text += "[V0]\r\nAT=5\r\n";
    // Counted at its size, as the program holds an inflated text, not with the slack of the appends.
    text.shrink_to_fit();
    double peak = 0;
    for (auto _ : state) {
        const double before = HeapInUse() - static_cast<double>(text.capacity());
        {
            const TextLines lines(text);
            std::vector<TextLines> sections(4);
            for (int round = 0; round < 16; ++round) {
                FindSection(lines, sections[static_cast<size_t>(round % 4)], "Setup");
                benchmark::DoNotOptimize(ReadInteger(sections[static_cast<size_t>(round % 4)], "Key7", 0));
                peak = std::max(peak, HeapInUse() - before);
            }
        }
    }
    state.counters["peak_per_text"] = peak / static_cast<double>(text.size());
}
BENCHMARK(BM_LargeSetupMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    // Without this, glibc hands the big line arrays back to the system after every pass and the run that
    // happens to free its memory in a different order pays page faults the other does not.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    // Eight times the text must cost about eight times as much, not sixty-four.
    return kavro::bench::RunWithRatios(argc, argv,
                                       {{"question walk / plain split", "BM_QuestionWalk", "BM_PlainSplit", 3.0},
                                        {"RemoveLineBreaks of a text / of its eighths", "BM_RemoveLineBreaks/32768",
                                         "BM_RemoveLineBreaksEighths/32768", 2.0}},
                                       {}, {{"peak heap / [Setup] text", "BM_LargeSetupMemory", "peak_per_text", 3.0}});
}
