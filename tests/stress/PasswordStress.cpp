// Many workstations registering new examinees in one register at once. Run as
//   PasswordStress DIR [COUNT]
// it starts COUNT copies of itself as workers on DIR, lets them go at the same moment and checks that
// every examinee ends up in the register exactly once. Each worker plays one workstation: it checks its
// examinee against the register, dwells a little as a confirmation dialog would, and saves the entry.
#include "ShareAccess.h"
#include "files/Codec.h"
#include "files/Keys.h"
#include "passwords/PasswordRegister.h"
#include "util/FileBackends.h"
#include "util/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

using namespace kavro;

namespace {

// Limits a worker's wait for the start signal, the wait for each process to start, and the
// conductor's whole run from launch to the last exit.
constexpr int TimeLimitMs = 30000;

std::string EntryName(int index) {
    return "Examinee " + std::to_string(index);
}

// Gives every index its own password: index 3 becomes "pw-23757". Worker and Conductor both derive
// entries from these functions, so the conductor can work out the expected lines without hearing
// from the workers.
std::string EntryPassword(int index) {
    return "pw-" + std::to_string(index * 7919);
}

QString GoFile(const QString& dir) {
    return JoinPath(dir, QStringLiteral("go"));
}

// The exit code tells the conductor what went wrong: 4 the share did not connect, 2 no start
// signal came in time, 3 the name was not new, 10 and above a save that did not succeed.
int Worker(const QString& dir, int index) {
    if (!ConnectShareOf(dir))
        return 4;
    QElapsedTimer clock;
    clock.start();
    while (!FileExists(GoFile(dir))) {
        if (clock.elapsed() > TimeLimitMs)
            return 2;
        QThread::msleep(2);
    }
    // Seeded by index, so workers differ from each other in their random draws.
    Random random(static_cast<uint32_t>(index + 1));
    const QString path = RegisterFilePath(dir);
    TextLines lines;
    // Read once, before the dwell. By the time of the save these lines may lack entries that other
    // workers have added, and that overlap is what the test is after.
    LoadRegister(path, lines);
    const Examinee examinee{"G" + std::to_string(index % 4), EntryName(index), EntryPassword(index)};
    if (DecidePasswordCase(lines, examinee.Name, examinee.Password) != PasswordCase::NewName)
        return 3;
    // Between the check and the save other workstations get their turn.
    QThread::msleep(static_cast<unsigned long>(random.Below(30)));
    // The save gets the lines as they were at the check, not a fresh reading. The fixed date is
    // the "01/09/24" that the conductor looks for.
    const RegisterSave saved = SaveRegisterEntry(path, RegisterEntry(examinee, QDate(2024, 9, 1)), lines, random);
    // Adding 10 keeps save results apart from the codes 2, 3 and 4 above.
    return saved == RegisterSave::Saved ? 0 : 10 + static_cast<int>(saved);
}

int Fail(const char* message) {
    std::fprintf(stderr, "PasswordStress: %s\n", message);
    return 1;
}

int Conductor(const QString& dir, int count) {
    if (!ConnectShareOf(dir))
        return 1;
    MakeDirectories(dir);
    // A start signal left by an earlier run would let workers go before the others are up, and an
    // old register would already contain their names.
    ForceDeleteFile(GoFile(dir));
    ForceDeleteFile(RegisterFilePath(dir));
    QElapsedTimer clock;
    clock.start();

    std::vector<std::unique_ptr<QProcess>> workers;
    for (int i = 0; i < count; ++i) {
        auto worker = std::make_unique<QProcess>();
        worker->setProcessChannelMode(QProcess::ForwardedChannels);
        worker->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--worker"), dir, QString::number(i)});
        workers.push_back(std::move(worker));
    }
    // Started means only that the process exists, not that it is polling yet. A slow one loses
    // nothing, since the signal is a file that stays and is found whenever the worker first looks.
    for (auto& worker : workers) {
        if (!worker->waitForStarted(TimeLimitMs))
            return Fail("a worker did not start");
    }
    if (!EnsureFileExists(GoFile(dir)))
        return Fail("cannot create the start signal");

    int failed = 0;
    for (int i = 0; i < count; ++i) {
        QProcess& worker = *workers[static_cast<size_t>(i)];
        // One deadline is shared by all workers, so the waits do not add up: if 12000 ms have
        // passed, the next worker gets at most 18000.
        const qint64 left = TimeLimitMs - clock.elapsed();
        if (left <= 0 || !worker.waitForFinished(static_cast<int>(left))) {
            for (auto& w : workers)
                w->kill();
            return Fail("the workers did not finish in time");
        }
        // A crashed worker has no meaningful exit code, so the exit status is tested as well. The
        // loop goes on after a failure so that each failed worker is named.
        if (worker.exitStatus() != QProcess::NormalExit || worker.exitCode() != 0) {
            std::fprintf(stderr, "PasswordStress: worker %d ended with %d\n", i, worker.exitCode());
            ++failed;
        }
    }
    if (failed > 0)
        return Fail("some workers did not register their examinee");

    const std::string text = LoadUnscrambledText(RegisterFilePath(dir), RegisterFileKey(), {});
    if (!LooksLikeRegister(text))
        return Fail("the register does not read as register lines");
    const TextLines lines(text);
    std::map<std::string, int> seen;
    for (const std::string_view line : lines)
        ++seen[std::string(line)];
    for (int i = 0; i < count; ++i) {
        // For index 5 this is "Examinee 5@pw-39595@G1@01/09/24".
        const std::string expected = EntryName(i) + '@' + EntryPassword(i) + "@G" + std::to_string(i % 4) + "@01/09/24";
        // Looking up an absent line yields 0, so this catches a lost entry as well as a doubled
        // one.
        if (seen[expected] != 1) {
            std::fprintf(stderr, "PasswordStress: %s is in the register %d times\n", EntryName(i).c_str(),
                         seen[expected]);
            return 1;
        }
    }
    // Each expected line has been found exactly once by now, so a different total can only come
    // from additional lines.
    if (lines.Count() != count)
        return Fail("the register holds lines nobody wrote");
    std::printf("PasswordStress: %d examinees registered by %d processes in %lld ms\n", count, count,
                static_cast<long long>(clock.elapsed()));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Tested before the usage check, which would turn away the four arguments a worker is started
    // with.
    if (args.size() == 4 && args[1] == QLatin1String("--worker"))
        return Worker(args[2], args[3].toInt());
    if (args.size() < 2 || args.size() > 3) {
        std::fprintf(stderr, "usage: PasswordStress DIR [COUNT]\n");
        return 2;
    }
    const int count = args.size() == 3 ? args[2].toInt() : 32;
    // Text that is not a number converts to 0 and is refused here too.
    if (count < 1 || count > 256)
        return Fail("COUNT must be 1..256");
    return Conductor(args[1], count);
}
