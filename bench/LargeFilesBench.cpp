// Files far larger than any real one: a subject-manager file whose caption is megabytes long, shown in the
// subject manager, and a scrambled exam of hundreds of megabytes printed by kavro-pack. Each costs at its
// peak a small multiple of the file, reported as the growth of the peak resident memory against the size.
#include "files/Codec.h"
#include "files/Keys.h"
#include "gui/GuiApplication.h"
#include "gui/dialogs/SubjectManagerDialog.h"
#include "support/ExamFiles.h"
#include "util/ProgramValues.h"
#include "util/WholeFileWrites.h"

#include "RatioReport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kavro;

namespace {

struct NoShares : ShareService {
    int ConnectNetworkShare(const QString&, const std::string&, const std::string&) override {
        return ShareNotReachable;
    }
    void DisconnectNetworkShare(const QString&) override {}
    bool NetworkShareConnected(const QString&) override { return false; }
};

// A field of /proc/self/status in bytes ("VmHWM", "VmRSS").
double StatusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stod(line.substr(field.size() + 1)) * 1024.0;
    return 0;
}

// Makes the peak resident memory start again from what is resident now.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

QTemporaryDir& WorkDir() {
    static QTemporaryDir dir;
    return dir;
}

void OpenManager(const QString& path) {
    Program().StartFilePath = path;
    NoShares shares;
    SubjectManagerDialog dialog(shares);
    dialog.show();
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(dialog.grab());
}

// A manager file of one subject with a caption of 10 MB and an ordinary one, opened in the subject
// manager and painted.
void BM_ManagerFileMemory(benchmark::State& state) {
    const QString small = WorkDir().filePath(QStringLiteral("small.fqm"));
    const QString large = WorkDir().filePath(QStringLiteral("large.fqm"));
    test::WriteManagerFile(small, "Физика@phys.ukv\nХимия@chem.ukv\n");
    std::string caption;
    while (caption.size() < (10u << 20))
        caption += "Очень длинное название предмета ";
    test::WriteManagerFile(large, caption + "@phys.ukv\nХимия@chem.ukv\n");
    const double size = static_cast<double>(QFile(large).size());
    caption.clear();
    caption.shrink_to_fit();
    // Fonts, styles and the dialog's own first allocations are paid once, by the ordinary file.
    OpenManager(small);
    double peak = 0;
    for (auto _ : state) {
        const double before = StatusBytes("VmRSS");
        ResetPeak();
        OpenManager(large);
        peak = std::max(peak, StatusBytes("VmHWM") - before);
    }
    state.counters["peak_per_file"] = peak / size;
}
BENCHMARK(BM_ManagerFileMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// The peak resident memory of `kavro-pack text FILE`, its output thrown away.
double PackTextPeak(const QString& file) {
    const std::string pack = KAVRO_RUN_DIR "/kavro-pack";
    const QByteArray name = QFile::encodeName(file);
    const pid_t child = fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execl(pack.c_str(), pack.c_str(), "text", name.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

// A scrambled question file of 256 MB of key lines in Windows-1251, against one of a few lines.
void BM_PackTextMemory(benchmark::State& state) {
    const QString small = WorkDir().filePath(QStringLiteral("small.fkv"));
    const QString large = WorkDir().filePath(QStringLiteral("large.fkv"));
    WriteWholeFile(small, ScrambleWithHeader("[Setup]\r\nAllQ=1\r\n", ExamFileKey(), 100));
    {
        std::string plain = "[Setup]\r\n";
        for (int i = 0; plain.size() < (256u << 20); ++i)
            plain += "Key" + std::to_string(i) + "=\xc2\xee\xef\xf0\xee\xf1 \xee\xf2\xe2\xe5\xf2\r\n";
        WriteWholeFile(large, ScrambleWithHeader(plain, ExamFileKey(), 100));
    }
    const double size = static_cast<double>(QFile(large).size());
    double ratio = 0;
    for (auto _ : state) {
        const double base = PackTextPeak(small);
        const double peak = PackTextPeak(large);
        if (base < 0 || peak < 0) {
            state.SkipWithError("kavro-pack text failed");
            return;
        }
        ratio = std::max(ratio, (peak - base) / size);
    }
    state.counters["peak_per_file"] = ratio;
}
BENCHMARK(BM_PackTextMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    // Every large block mapped and unmapped on its own, so that resident memory shows what is in use:
    // glibc would otherwise raise its threshold after the first large free and reuse resident heap.
    mallopt(M_MMAP_THRESHOLD, 256 << 10);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    GuiApplication app(argc, argv);
    test::UseProgramDir(WorkDir().path());
    return kavro::bench::RunWithRatios(
        argc, argv, {}, {},
        {{"subject manager with a 10 MB caption: peak memory / file", "BM_ManagerFileMemory", "peak_per_file", 3.0},
         {"kavro-pack text of 256 MB: peak memory / file", "BM_PackTextMemory", "peak_per_file", 3.0}});
}
