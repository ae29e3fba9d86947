// kavro-results opening a year of a lab's runs: 100,000 result-journal lines read, joined to the
// subject journal and laid out as the window's table (in the journal's order, which is the order of
// writing), against reading the same file and splitting its lines into fields.
#include "RatioReport.h"
#include "ResultsModel.h"

#include "files/JournalLines.h"
#include "util/FileBackends.h"
#include "util/WholeFileWrites.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

namespace {

// Compares loading a generated result journal into a sorted table model with merely reading that
// file and splitting it into strings. Lab() writes the subject and result journals once into a
// temporary folder, and both benchmarks read them from disk again in each iteration. Each checks
// that it saw Runs lines, and main sets their times against a bound of 3.
constexpr int Runs = 100000;
constexpr int Subjects = 30;

QTemporaryDir& Lab() {
    static QTemporaryDir dir;
    // The initialiser of this static runs on the first call only, so later calls just return the
    // folder with its files in place.
    static const bool written = [] {
        std::string subjects;
        for (int s = 1; s <= Subjects; ++s)
            subjects += std::to_string(s) + "@exam" + std::to_string(s) + ".fkv@\xD2\xE5\xEC\xE0 " + std::to_string(s) +
                        "@20@5\r\n";
        std::string results;
        for (int r = 0; r < Runs; ++r) {
            std::string marks;
            // As q * 3 is a multiple of 3, the digit depends on r alone: run 1 gets twenty '1's
            // and run 2 twenty '2's.
            for (int q = 0; q < 20; ++q)
                marks.push_back(static_cast<char>('0' + (r * 7 + q * 3) % 3));
            // Stays within 1 to Subjects, so each run refers to a line of the subject journal: r =
            // 29 gives 30, r = 30 gives 1.
            const int s = r % Subjects + 1;
            const int day = r % 28 + 1;
            // Each line has eight fields; the last names a file for every third run and is empty
            // for the others, though its '@' is still written.
            results +=
                (day < 10 ? "0" : "") + std::to_string(day) + "/03/06@\xC8\xD1-" + std::to_string(r % 40) +
                "@\xC8\xE2\xE0\xED\xEE\xE2 \xC8\xE2\xE0\xED " + std::to_string(r % 997) + "@" + std::to_string(s) +
                "@" + marks + "@" + std::to_string(r % 100) + "@" + std::to_string(2 + r % 4) + "@" +
                (r % 3 == 0 ? std::to_string(s) + "_050306 \xC8\xE2\xE0\xED\xEE\xE2 " + std::to_string(r) + ".fqr"
                            : std::string()) +
                "\r\n";
        }
        kavro::WriteWholeFile(QDir(dir.path()).filePath(QStringLiteral("JTema.fqj")), subjects);
        kavro::WriteWholeFile(QDir(dir.path()).filePath(QStringLiteral("Journal.fqj")), results);
        return true;
    }();
    (void)written;
    return dir;
}

void BM_OpenTable(benchmark::State& state) {
    // Fetched before the loop so that writing the journals is not timed.
    const QString dir = Lab().path();
    for (auto _ : state) {
        kavro::results::ResultSet set = kavro::results::LoadJournalDirectories({dir});
        kavro::results::ResultsModel model;
        model.SetRows(std::move(set.Rows));
        // Declared after the model, so it is destroyed before the model it points to.
        kavro::results::ResultsProxy proxy;
        proxy.setSourceModel(&model);
        // An incomplete load would look fast; the reporter leaves out runs with an error, so it
        // cannot enter the ratio.
        if (proxy.rowCount() != Runs)
            state.SkipWithError("not every run was read");
        benchmark::DoNotOptimize(proxy.rowCount());
    }
}
// The iteration count and real time become part of the benchmark's full name, which main looks up;
// a change here must be repeated there.
BENCHMARK(BM_OpenTable)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_ReadAndSplit(benchmark::State& state) {
    const QString path = QDir(Lab().path()).filePath(QStringLiteral("Journal.fqj"));
    for (auto _ : state) {
        const std::string text = kavro::ReadWholeFile(path);
        std::vector<std::vector<std::string>> lines;
        kavro::ForEachJournalLine(text, [&](std::string_view line) {
            // Starts the line with one empty field, so fields.back() is valid from the first
            // character: "a@b@" gives "a", "b" and an empty field.
            std::vector<std::string>& fields = lines.emplace_back(1);
            for (const char c : line) {
                if (c == '@')
                    fields.emplace_back();
                else
                    fields.back().push_back(c);
            }
        });
        if (lines.size() != static_cast<size_t>(Runs))
            state.SkipWithError("not every line was read");
        benchmark::DoNotOptimize(lines.data());
    }
}
BENCHMARK(BM_ReadAndSplit)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return kavro::bench::RunWithRatios(
        argc, argv,
        {{"open the table of 100,000 runs / read and split the lines", "BM_OpenTable/iterations:5/real_time",
          "BM_ReadAndSplit/iterations:5/real_time", 3.0}},
        [](const std::map<std::string, double>& times) {
            // The time is in the unit the benchmark was registered with, so printing it as ms
            // relies on kMillisecond.
            const auto open = times.find("BM_OpenTable/iterations:5/real_time");
            if (open != times.end())
                std::printf("the table of %d runs opens in %.0f ms (under a second wanted)\n", Runs, open->second);
        });
}
