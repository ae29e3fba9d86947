// kavro-results opening a year of a lab's runs: 100,000 result-journal lines read, joined to the
// subject journal and laid out as the window's table (in the journal's order, which is the order of
// writing), against reading the same file and splitting its lines into fields; and the window's
// longest stall while a name is typed into its filter and a subject chosen, against 100 ms.
#include "RatioReport.h"
#include "ResultsModel.h"
#include "ResultsWindow.h"

#include "files/JournalLines.h"

#include "util/FileBackends.h"
#include "util/WholeFileWrites.h"
#include <algorithm>
#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Also the expected row and line count in the checks of both timed benchmarks, so the generated
// journal must keep exactly one line per run.
constexpr int Runs = 100000;
constexpr int Subjects = 30;

// The directory is filled on the first call and shared by the three benchmarks, which only read
// it. They call this before their timing loops, so writing the files is not timed.
QTemporaryDir& Lab() {
    static QTemporaryDir dir;
    // A static initialiser runs once, which keeps later calls from writing the journals again.
    static const bool written = [] {
        std::string subjects;
        for (int s = 1; s <= Subjects; ++s)
            subjects += std::to_string(s) + "@exam" + std::to_string(s) + ".fkv@\xD2\xE5\xEC\xE0 " + std::to_string(s) +
                        "@20@5\r\n";
        std::string results;
        for (int r = 0; r < Runs; ++r) {
            std::string marks;
            for (int q = 0; q < 20; ++q)
                marks.push_back(static_cast<char>('0' + (r * 7 + q * 3) % 3));
            // Subjects cycle from 1 to 30 (run 29 gets 30, run 30 gets 1 again), so each run names
            // a subject that the subject journal contains.
            const int s = r % Subjects + 1;
            const int day = r % 28 + 1;
            // Every line has eight fields. Only every third run names a file in the last one; the
            // others still end in '@', which leaves that field empty.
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
    const QString dir = Lab().path();
    for (auto _ : state) {
        kavro::results::ResultSet set = kavro::results::LoadJournalDirectories({dir});
        // Declared before the proxy, so the proxy is destroyed first and never outlives its
        // source.
        kavro::results::ResultsModel model;
        model.SetRows(std::move(set.Rows));
        kavro::results::ResultsProxy proxy;
        proxy.setSourceModel(&model);
        // New in each iteration, so no ranks carry over from an earlier one.
        kavro::results::SortRanks ranks;
        // The worker's order of the rows; the charts' figures come with it, after the table is there.
        proxy.SetShown(kavro::results::ShownOrder(model.Rows(), {}, -1, Qt::AscendingOrder, ranks), {});
        // RatioReporter leaves out runs marked with an error, so a partly read table yields no
        // ratio.
        if (proxy.rowCount() != Runs)
            state.SkipWithError("not every run was read");
        benchmark::DoNotOptimize(proxy.rowCount());
    }
}
// Iterations and UseRealTime add "/iterations:5/real_time" to the reported name. The bounds in
// main look it up in that form, so change both together.
BENCHMARK(BM_OpenTable)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_ReadAndSplit(benchmark::State& state) {
    const QString path = QDir(Lab().path()).filePath(QStringLiteral("Journal.fqj"));
    for (auto _ : state) {
        const std::string text = kavro::ReadWholeFile(path);
        std::vector<std::vector<std::string>> lines;
        kavro::ForEachJournalLine(text, [&](std::string_view line) {
            // A line starts with one empty field, so back() is valid before the first '@'. Each
            // '@' opens another: "a@b@" gives "a", "b" and "".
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

// The longest time the event loop did not turn while `act` ran its steps, a key every 120 ms as a
// quick typist, and until the window had shown their outcome.
double LongestStallMs(kavro::results::ResultsWindow& window, const std::vector<std::function<void()>>& steps) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0;
    // A timer with interval 0 fires whenever the event loop comes round, so the gap between two
    // beats shows how long other handlers held it.
    QTimer beat;
    beat.setInterval(0);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    beat.start();
    const auto turn = [&](int ms) {
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    // Start-up work settles here; resetting the clock mark and the maximum afterwards keeps it out
    // of the result.
    turn(20);
    last = clock.nsecsElapsed();
    longest = 0;
    for (const auto& step : steps) {
        // Queued rather than called, so the step runs inside the event loop between two beats, as
        // real input would.
        QTimer::singleShot(0, step);
        turn(120);
    }
    // Filtering may outlast the last step, and a stall while its outcome is applied must count
    // too.
    while (window.Filtering())
        turn(5);
    turn(20);
    beat.stop();
    return static_cast<double>(longest) / 1e6;
}

// The reported time includes the typing pauses: 17 steps of 120 ms take at least 2 s per
// iteration. The counters carry the result.
void BM_TypeInFilter(benchmark::State& state) {
    const QString dir = Lab().path();
    kavro::results::ResultsWindow window;
    window.resize(1280, 800);
    window.Open({dir}, {});
    window.show();
    auto* name = window.findChild<QLineEdit*>(QStringLiteral("name"));
    auto* subject = window.findChild<QComboBox*>(QStringLiteral("subject"));
    double longest = 0;
    for (auto _ : state) {
        // Sorted by name, as a teacher looking for one examinee has it.
        std::vector<std::function<void()>> steps{
            [&window] { window.Table()->sortByColumn(kavro::results::Name, Qt::AscendingOrder); }};
        const QString typed = QStringLiteral(u"Иванов Иван 5");
        // One step per keystroke, each setting a longer prefix. The text is captured by value
        // because the step runs after this loop has ended.
        for (qsizetype i = 1; i <= typed.size(); ++i)
            steps.push_back([name, text = typed.left(i)] { name->setText(text); });
        steps.push_back([subject] { subject->setCurrentIndex(3); });
        steps.push_back([name] { name->clear(); });
        // Back to the starting state. Were index 3 still selected, choosing it in the next
        // iteration would change nothing.
        steps.push_back([subject] { subject->setCurrentIndex(0); });
        longest = std::max(longest, LongestStallMs(window, steps));
    }
    state.counters["longest_stall_ms"] = longest;
    // Scaled for the bound of 1.0 in main: a stall of 80 ms gives 0.8.
    state.counters["stall_per_100ms"] = longest / 100;
}
BENCHMARK(BM_TypeInFilter)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Must be set before QApplication is constructed, which picks the platform. A value already in
    // the environment wins, so the benchmark can also run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A name that matches no reported benchmark leaves its ratio unmeasured and does not change
    // the exit code.
    return kavro::bench::RunWithRatios(
        argc, argv,
        {{"open the table of 100,000 runs / read and split the lines", "BM_OpenTable/iterations:5/real_time",
          "BM_ReadAndSplit/iterations:5/real_time", 3.0}},
        [](const std::map<std::string, double>& times) {
            // Absent when a benchmark filter excluded it. The time is already in milliseconds, the
            // unit it was registered with, and this line does not affect the exit code.
            const auto open = times.find("BM_OpenTable/iterations:5/real_time");
            if (open != times.end())
                std::printf("the table of %d runs opens in %.0f ms (under a second wanted)\n", Runs, open->second);
        },
        {{"longest stall of the window while filters are typed at 100,000 runs / 100 ms",
          "BM_TypeInFilter/iterations:2/real_time", "stall_per_100ms", 1.0}});
}
