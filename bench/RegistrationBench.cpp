// The registration page fills its lists from a result journal that grows by a line per run. On a
// journal of a million lines (thousands of groups, tens of thousands of names) the group list, and one
// group's name list, must cost at most three times one plain pass that reads the file and splits it
// into lines and fields. The naive list (search the items before each add) is measured beside ours on
// the names of growing prefixes, to show why it is not used.
#include "exam/Registration.h"
#include "texts/Cp1251.h"
#include "util/FileBackends.h"
#include "util/Paths.h"
#include "util/WholeFileWrites.h"

#include "RatioReport.h"
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace kavro;

namespace {

constexpr int JournalLines = 1000000;
constexpr int GroupCount = 4000;
constexpr int NameCount = 40000;

// Windows-1251 words, so lines have the length and bytes of a real journal.
const std::string Group = "\xc3\xf0\xf3\xef\xef\xe0 ";                          // Группа
const std::string Surname = "\xd4\xe0\xec\xe8\xeb\xe8\xff";                     // Фамилия
const std::string FirstName = " \xc8\xec\xff \xce\xf2\xf7\xe5\xf1\xf2\xe2\xee"; // Имя Отчество

std::string GroupText(int g) {
    return Group + std::to_string(g / 26) + static_cast<char>(g % 2 ? 'A' + g % 26 : 0xE0 + g % 26);
}

std::string JournalText(int lines) {
    std::mt19937 random(42);
    std::string text;
    text.reserve(static_cast<size_t>(lines) * 90);
    for (int i = 0; i < lines; ++i) {
        const int name = static_cast<int>(random() % NameCount);
        // Examinees keep their group: the name decides it, as in a school's journal.
        const int group = name % GroupCount;
        text += "05/03/06@" + GroupText(group) + "@" + Surname + std::to_string(name) + FirstName + "@" +
                std::to_string(1 + i % 40) + "@1021011201@" + std::to_string(i % 101) + "@" +
                std::to_string(2 + i % 4) + "@" + std::to_string(1 + i % 40) + "_050306 " + Surname +
                std::to_string(name) + " 1.fqr\r\n";
    }
    return text;
}

struct Fixture {
    QTemporaryDir dir;
    QString path;
    std::string text;
    Fixture() {
        text = JournalText(JournalLines);
        path = JoinPath(dir.path(), QStringLiteral("Journal.fqj"));
        WriteWholeFile(path, text);
    }
};

Fixture& Journal() {
    static Fixture fixture;
    return fixture;
}

// The baseline: read the file through the shared-file layer and cut every line into its fields, without
// keeping anything.
void BM_PlainPass(benchmark::State& state) {
    size_t fields = 0;
    std::vector<std::string_view> parts;
    for (auto _ : state) {
        const auto file = OpenFile(Journal().path, ReadShareRead);
        const std::string text = file ? file->ReadAll().value_or(std::string()) : std::string();
        const char* p = text.data();
        const char* const end = p + text.size();
        while (p < end) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            const char* stop = nl ? nl : end;
            const char* lineEnd = stop > p && stop[-1] == '\r' ? stop - 1 : stop;
            parts.clear();
            for (const char* f = p;;) {
                const char* at = static_cast<const char*>(std::memchr(f, '@', static_cast<size_t>(lineEnd - f)));
                parts.emplace_back(f, static_cast<size_t>((at ? at : lineEnd) - f));
                if (!at)
                    break;
                f = at + 1;
            }
            fields += parts.size();
            p = stop + 1;
        }
        benchmark::DoNotOptimize(fields);
    }
}
BENCHMARK(BM_PlainPass)->Unit(benchmark::kMillisecond);

void BM_GroupList(benchmark::State& state) {
    size_t groups = 0;
    for (auto _ : state) {
        RegistrationLines lines;
        ReadRegistrationSource(QFileInfo(Journal().path).path(), true, lines, {1, 0});
        RegistrationList list;
        LoadRegistrationLists(lines, list);
        groups = list.Items().size();
        benchmark::DoNotOptimize(groups);
    }
    state.counters["groups"] = static_cast<double>(groups);
}
BENCHMARK(BM_GroupList)->Unit(benchmark::kMillisecond);

void BM_NameList(benchmark::State& state) {
    RegistrationLines lines;
    ReadRegistrationSource(QFileInfo(Journal().path).path(), true, lines, {1, 0});
    const std::string group = GroupText(GroupCount / 2);
    size_t names = 0;
    for (auto _ : state) {
        RegistrationList list;
        FillNamesForGroup(lines, group, list);
        names = list.Items().size();
        benchmark::DoNotOptimize(names);
    }
    state.counters["names"] = static_cast<double>(names);
}
BENCHMARK(BM_NameList)->Unit(benchmark::kMillisecond);

// Both lists from a cold start: what the page costs until the first group is chosen.
void BM_GroupAndNameList(benchmark::State& state) {
    const std::string group = GroupText(GroupCount / 2);
    for (auto _ : state) {
        RegistrationLines lines;
        ReadRegistrationSource(QFileInfo(Journal().path).path(), true, lines, {1, 0});
        RegistrationList groups, names;
        LoadRegistrationLists(lines, groups);
        FillNamesForGroup(lines, group, names);
        benchmark::DoNotOptimize(names.Items().size());
    }
}
BENCHMARK(BM_GroupAndNameList)->Unit(benchmark::kMillisecond);

// The names of the journal's first `count` lines, for the scaling comparison.
std::vector<std::string_view> NamesOfPrefix(size_t count) {
    std::vector<std::string_view> names;
    const std::string& text = Journal().text;
    size_t p = 0;
    while (names.size() < count && p < text.size()) {
        const size_t first = text.find('@', text.find('@', p) + 1) + 1;
        const size_t second = text.find('@', first);
        names.emplace_back(text.data() + first, second - first);
        p = text.find('\n', second) + 1;
    }
    return names;
}

void BM_NaiveNames(benchmark::State& state) {
    const auto groups = NamesOfPrefix(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        std::vector<std::string> items;
        for (std::string_view g : groups) {
            bool known = false;
            for (const std::string& item : items)
                if (EqualsNoCase(item, g)) {
                    known = true;
                    break;
                }
            if (!known)
                items.emplace_back(g);
        }
        benchmark::DoNotOptimize(items.size());
    }
}
BENCHMARK(BM_NaiveNames)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_HashedNames(benchmark::State& state) {
    const auto groups = NamesOfPrefix(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        RegistrationList list;
        for (std::string_view g : groups)
            list.Add(g);
        benchmark::DoNotOptimize(list.Items().size());
    }
}
BENCHMARK(BM_HashedNames)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Big buffers are kept between iterations, so no run pays page faults another does not.
    mallopt(M_MMAP_THRESHOLD, 512 << 20);
    mallopt(M_TRIM_THRESHOLD, 1024 << 20);
    Journal();
    return kavro::bench::RunWithRatios(argc, argv,
                                       {{"group list / plain pass", "BM_GroupList", "BM_PlainPass", 3.0},
                                        {"one group's names / plain pass", "BM_NameList", "BM_PlainPass", 3.0},
                                        {"both lists / plain pass", "BM_GroupAndNameList", "BM_PlainPass", 3.0}},
                                       [](const std::map<std::string, double>& t) {
                                           if (t.count("BM_NaiveNames/10000") && t.count("BM_NaiveNames/40000") &&
                                               t.count("BM_HashedNames/10000") && t.count("BM_HashedNames/40000"))
                                               std::printf(
                                                   "name list, 4x the lines: naive %.2fx the time, hashed %.2fx\n",
                                                   t.at("BM_NaiveNames/40000") / t.at("BM_NaiveNames/10000"),
                                                   t.at("BM_HashedNames/40000") / t.at("BM_HashedNames/10000"));
                                       });
}
