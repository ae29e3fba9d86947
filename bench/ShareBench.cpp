// Files on a Samba share of the benchmark's own: loading a 64 MiB compressed uniform exam from the share
// against smbclient fetching the same file plus the local load, and appending one journal line against
// one smbclient put of a line-sized file.

#include "RatioReport.h"

#include "files/Codec.h"
#include "files/Keys.h"
#include "files/LoadExamSettings.h"
#include "files/StreamContainer.h"
#include "net/NetworkShares.h"
#include "net/SmbFileBackend.h"
#include "results/Journals.h"
#include "support/SambaServer.h"
#include "util/FileBackends.h"
#include "util/Random.h"
#include "util/WholeFileWrites.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

using namespace kavro;
using test::SambaServer;

// The reference is bound on the first call, so the shared server is first asked for there, not
// during static initialisation; main makes that call once its QCoreApplication exists.
SambaServer& Server() {
    static SambaServer& server = SambaServer::Shared();
    return server;
}

// Member order matters: `local` and `line` are built from `dir`, so `dir` must be declared before
// them. Its destructor removes the local files when the static instance in TheFiles goes away.
struct Files {
    QTemporaryDir dir;
    QString local = dir.filePath(QStringLiteral("big.ukv"));
    QString line = dir.filePath(QStringLiteral("line.txt"));
    Files() {
        // Pictures do not compress: 64 MiB of them make a container of about that size.
        std::string picture(64u << 20, '\0');
        // A fixed seed gives the same picture bytes on every run, so timings of different runs
        // compare the same data.
        Random random(5);
        for (char& c : picture)
            c = static_cast<char>(random.Below(256));
        MemoryStream stored(SaveContainer({{"unifileexam", "[Setup]\r\nAllZ=0\r\n"}, {"big.jpg", picture}}, true));
        MemoryStream scrambled;
        ScrambleStream(stored, scrambled, ExamFileKey());
        WriteWholeFile(local, scrambled.Data());
        QFile::copy(local, Server().Local(QStringLiteral("big.ukv")));
        WriteWholeFile(line, std::string(60, 'x') + "\r\n");
        // The journal exists, empty, before the first append, so no timed pass has to create it.
        WriteWholeFile(Server().Local(QStringLiteral("Journal.fqj")), "");
        ConnectNetworkShare(Server().Unc(), Server().User(), Server().Password());
    }
};

// Built on the first call and kept until exit. The benchmarks call it ahead of their timing loops,
// so generating and copying the 64 MiB is never timed.
const Files& TheFiles() {
    static const Files files;
    return files;
}

// Text and container are new in each pass, so every pass reads the file in full and its time
// includes freeing them.
void Load(benchmark::State& state, const QString& path) {
    for (auto _ : state) {
        TextLines text;
        StreamContainer container;
        ReadExamText(path, ExamKind::Uniform, text, container);
        benchmark::DoNotOptimize(container.Count());
    }
}

void LoadFromShare(benchmark::State& state) {
    // Called only for its effect: the exam must be on the share and the connection made before the
    // load.
    TheFiles();
    Load(state, Server().Unc(QStringLiteral("big.ukv")));
}
// Wall-clock time, because the wait for the server is not CPU time of this process.
BENCHMARK(LoadFromShare)->Unit(benchmark::kMillisecond)->UseRealTime();

void SmbclientGetAndLocalLoad(benchmark::State& state) {
    const Files& files = TheFiles();
    for (auto _ : state) {
        bool ok = false;
        // Writing to /dev/null leaves only the transfer in the figure, with no local disk write.
        Server().Smbclient(QStringLiteral("get big.ukv /dev/null"), &ok);
        if (!ok)
            state.SkipWithError("smbclient get failed");
        TextLines text;
        StreamContainer container;
        ReadExamText(files.local, ExamKind::Uniform, text, container);
        benchmark::DoNotOptimize(container.Count());
    }
}
BENCHMARK(SmbclientGetAndLocalLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

void AppendLineOnShare(benchmark::State& state) {
    TheFiles();
    // The journal is not emptied between passes: after n appends it holds n lines.
    const QString journal = Server().Unc(QStringLiteral("Journal.fqj"));
    const std::string line = std::string(60, 'x');
    for (auto _ : state) {
        if (!AppendLineToFile(journal, line, WriteShareRead))
            state.SkipWithError("append failed");
    }
}
BENCHMARK(AppendLineOnShare)->Unit(benchmark::kMillisecond)->UseRealTime();

void SmbclientPutLine(benchmark::State& state) {
    const Files& files = TheFiles();
    // The quotes keep a temporary path with spaces as one argument. Every put writes the same
    // remote name, so the share gains one file however many passes run.
    const QString command = QStringLiteral("put \"%1\" line.txt").arg(files.line);
    for (auto _ : state) {
        bool ok = false;
        Server().Smbclient(command, &ok);
        if (!ok)
            state.SkipWithError("smbclient put failed");
    }
}
BENCHMARK(SmbclientPutLine)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (!Server().Running()) {
        std::printf("ShareBench: no Samba server here (%s); nothing measured\n", qPrintable(Server().Why()));
        // A machine that cannot offer Samba counts as success; a server that should have run but
        // does not gives status 1.
        return Server().Unavailable() ? 0 : 1;
    }
    // The names must match the registered ones, including the "/real_time" that UseRealTime
    // appends. With a bound of 1.2, a fetch plus local load of 500 ms leaves the share load 600
    // ms.
    return kavro::bench::RunWithRatios(
        argc, argv,
        {{"share load / (smbclient get + local load)", "LoadFromShare/real_time", "SmbclientGetAndLocalLoad/real_time",
          1.2},
         {"share append / smbclient put", "AppendLineOnShare/real_time", "SmbclientPutLine/real_time", 1.5}});
}
