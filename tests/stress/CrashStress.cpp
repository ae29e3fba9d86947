// Writers killed at every step of their write sequence, locally or on a share. Run as
//   kavro_crash_stress DIR
// it runs each writer under strace once to see which writing system calls it makes (file writes,
// renames and removals; on a share, the requests sent to the server), then again and again, killed on
// entering each of them in turn, and after every kill checks with a fresh process what the writer left:
//   - the password register holds the old content or the new one, and the next writer can add to it;
//   - an abandoned run whose recovery was killed is in the result journal exactly once afterwards.
// Every step runs as a process of its own, so each has its own connection to the share and a killed one
// drops its connection (and with it its locks) as a dying workstation would.
#include "ShareAccess.h"
#include "files/JournalLines.h"
#include "passwords/PasswordRegister.h"
#include "results/Journals.h"
#include "results/RunRecord.h"
#include "util/FileBackends.h"
#include "util/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace kavro;

namespace {

// The lines are joined by CR LF with none after the last, the form in which JoinedText returns the
// register. CheckRegister compares with this text directly, so the two forms have to stay equal.
const std::string OldRegister = "Ivanov@abc@A1@01/09/24\r\nPetrov@one@A1@01/09/24";
const std::string Entry = "Sidorov@pw@B2@05/03/06";
const std::string NextEntry = "Fedorov@xyz@B2@05/03/06";

// Returns 1 so that a step can report and end in one statement. The other exit codes are 2 for
// wrong usage, 3 for a step that did not reach its result, 4 for no connection to the share and 77
// for skipped.
int Fail(const std::string& text) {
    std::fprintf(stderr, "FAIL: %s\n", text.c_str());
    return 1;
}

// The name has to match the one the register's writer uses for its pending file; otherwise the
// reset would leave that file in place, and the check for leftovers would look for a file that
// never exists.
QString Pending(const QString& dir) {
    return RegisterFilePath(dir) + QLatin1String(".new");
}

// --- steps, each a process of its own -------------------------------------------------------

int ResetRegister(const QString& dir) {
    MakeDirectories(dir);
    // A writer killed earlier may have left either file, so both go, and each kill starts from the
    // same state.
    ForceDeleteFile(Pending(dir));
    ForceDeleteFile(RegisterFilePath(dir));
    TextLines lines;
    Random random(1);
    // Splits the old content at its CR LF into the two entries and saves them one after the other
    // through the program's own writer, so the register starts out in the form the program gives
    // it.
    for (const std::string& line :
         {OldRegister.substr(0, OldRegister.find('\r')), OldRegister.substr(OldRegister.find('\n') + 1)}) {
        if (SaveRegisterEntry(RegisterFilePath(dir), line, lines, random) != RegisterSave::Saved)
            return Fail("cannot prepare the register");
    }
    return 0;
}

int SaveEntry(const QString& dir) {
    TextLines lines;
    // Each step has a fixed seed, so a repeated run draws the same random numbers. This helps the
    // call numbers counted in the first run to fit the later ones.
    Random random(2);
    return SaveRegisterEntry(RegisterFilePath(dir), Entry, lines, random) == RegisterSave::Saved ? 0 : 3;
}

// Loads and compares first, then writes as the next user would, and compares again. The first part
// shows that the kill left whole content, the second that it left nothing that blocks or misleads
// later writers.
int CheckRegister(const QString& dir, const std::string& moment) {
    TextLines lines;
    if (LoadRegister(RegisterFilePath(dir), lines) != RegisterLoad::Loaded)
        return Fail(moment + ": the register reads as no register");
    const std::string read = lines.JoinedText();
    // The writer may be killed before or after its change takes effect, so both contents are
    // right. Anything else, such as half an entry or an empty register, is a loss.
    if (read != OldRegister && read != OldRegister + "\r\n" + Entry)
        return Fail(moment + ": the register holds neither the old content nor the new:\n" + read);
    Random random(3);
    if (SaveRegisterEntry(RegisterFilePath(dir), NextEntry, lines, random) != RegisterSave::Saved)
        return Fail(moment + ": the next writer cannot add to the register");
    // Read again from the disk, so that the comparison is with the file and not with the lines the
    // save left in memory.
    LoadRegister(RegisterFilePath(dir), lines);
    if (lines.JoinedText() != read + "\r\n" + NextEntry)
        return Fail(moment + ": the next writer lost what the register held");
    // Looked at only now, because a kill may well leave the pending file. What is required is that
    // the next successful save clears it away.
    if (FileExists(Pending(dir)))
        return Fail(moment + ": the pending content stays behind");
    return 0;
}

// Used both for preparing the run and for checking it, so that both steps work on the same
// journals.
ExamSettings Settings(const QString& dir) {
    ExamSettings settings;
    settings.KeepJournals = true;
    settings.JournalDir = dir;
    return settings;
}

// Fresh journals and the record of a run whose program died.
int ResetRun(const QString& dir) {
    MakeDirectories(dir);
    for (const QString& name : BackendFor(dir).ListFiles(dir))
        ForceDeleteFile(JoinPath(dir, name));
    for (const char* sub : {"inprogress", "report"}) {
        const QString path = JoinPath(dir, QLatin1String(sub));
        for (const QString& name : BackendFor(path).ListFiles(path))
            ForceDeleteFile(JoinPath(path, name));
    }
    JournalState state;
    Random random(4);
    // Comes before the record is written: at this point there is no abandoned run that the start
    // could recover, and the record below stays for the step under test.
    PrepareJournals(Settings(dir), state, random);
    JournalEntry entry;
    entry.SubjectFile = "c.fkv";
    entry.SubjectTitle = "Physics";
    entry.QuestionCount = 3;
    entry.GradeScale = 5;
    entry.Date = QDate(2006, 3, 5);
    entry.Group = "G1";
    entry.Name = "Abandoned";
    entry.Marks = "100";
    entry.WithReport = true;
    entry.ReportText = "report\r\n";
    auto* record = new RunRecorder; // never finished: the program dies with its record
    if (!record->Update(dir, entry, random))
        return Fail("cannot write the run's record");
    // The _exit that follows runs no destructors or exit handlers and flushes no output. That
    // leaves the recorder unfinished, as a dying program would, but printed text has to be flushed
    // here or it is lost.
    std::fflush(nullptr);
    _exit(0);
}

// Whether the directory lists the names of its files as they are (recovery finds records by listing).
int ProbeListing(const QString& dir) {
    MakeDirectories(dir);
    const QString probe = JoinPath(dir, QStringLiteral("listing probe.txt"));
    EnsureFileExists(probe);
    const std::vector<QString> names = BackendFor(dir).ListFiles(dir);
    ForceDeleteFile(probe);
    // The conductor takes any code but 0 to mean that the recovery cannot be tested in this
    // directory, and skips it.
    return std::find(names.begin(), names.end(), QStringLiteral("listing probe.txt")) != names.end() ? 0 : 3;
}

int Recover(const QString& dir) {
    Random random(5);
    // Exactly one record was prepared, so any other number means that the recovery did not do its
    // work.
    return RecoverAbandonedRuns(dir, random) == 1 ? 0 : 3;
}

// Runs no recovery of its own. If the recovery was killed before its first write, the journal has
// no line yet, so the one required below has to come from the preparation that each start of the
// program makes.
int CheckRun(const QString& dir, const std::string& moment) {
    JournalState state;
    Random random(6);
    PrepareJournals(Settings(dir), state, random); // the next start
    // Counts the lines that are not empty: 0 means that the run was lost, 2 that it was entered
    // again after an entry had already been made.
    int lines = 0;
    ForEachJournalLine(ReadWholeFile(JoinPath(dir, QLatin1String(ResultJournalName))),
                       [&](std::string_view line) { lines += line.empty() ? 0 : 1; });
    if (lines != 1)
        return Fail(moment + ": the abandoned run is in the journal " + std::to_string(lines) + " times");
    const QString inProgress = JoinPath(dir, QLatin1String(InProgressDirectoryName));
    for (const QString& name : BackendFor(inProgress).ListFiles(inProgress)) {
        // A record left behind could be recovered once more at a later start. Other files in the
        // directory are not counted as a fault.
        if (name.endsWith(QLatin1String(".run")))
            return Fail(moment + ": the run's record stays");
    }
    return 0;
}

// --- the conductor --------------------------------------------------------------------------

int Step(const QString& self, const QStringList& args) {
    // Waits for the process to end. A process that crashed or could not be started gives a
    // negative number, so comparing with 0 covers these cases too.
    return QProcess::execute(self, args);
}

std::vector<std::string> KillPoints(const QString& dir) {
    if (IsUncPath(dir)) // what reaches the share is what is sent to the server
        return {"write", "writev", "sendmsg", "sendto"};
    // Besides the writes, these are the calls that change names or create files; openat is listed
    // because opening can create a file.
    return {"write",  "pwrite64", "writev",    "ftruncate", "fsync",  "fdatasync", "unlink", "unlinkat",
            "rename", "renameat", "renameat2", "link",      "linkat", "openat",    "mkdir"};
}

// Runs the step once undisturbed and counts its calls by name. The result tells KillEverywhere how
// many kills each call needs: three writes give write = 3, and so kills at the first, second and
// third. Child processes and other threads are not followed, here or when killing.
std::map<std::string, int> Counts(const QString& self, const QString& step, const QString& dir,
                                  const std::vector<std::string>& syscalls) {
    // The process number in the name keeps the logs of two conductors running at once apart.
    const QString log =
        JoinPath(QDir::tempPath(), QStringLiteral("kavro-crash-%1.log").arg(QCoreApplication::applicationPid()));
    QString set;
    for (const std::string& name : syscalls)
        set += (set.isEmpty() ? QString() : QStringLiteral(",")) + QString::fromStdString(name);
    QProcess::execute(QStringLiteral("strace"), {QStringLiteral("-qq"), QStringLiteral("-o"), log, QStringLiteral("-e"),
                                                 QStringLiteral("trace=") + set, self, step, dir});
    std::map<std::string, int> counts;
    QFile file(log);
    // Without a log the counts stay empty; no kill follows, and KillEverywhere reports that as a
    // failure.
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : file.readAll().split('\n')) {
            // A log line such as "write(5, ..." is counted under the text before its first
            // bracket. Lines beginning with "---" tell of signals, not calls.
            const int paren = line.indexOf('(');
            if (paren > 0 && !line.startsWith("---"))
                ++counts[line.left(paren).toStdString()];
        }
    }
    QFile::remove(log);
    return counts;
}

// The state is reset before the counting run and again before each kill, so the step always starts
// from the same files and its n-th call is the one that was counted.
int KillEverywhere(const QString& self, const QString& dir, const QString& reset, const QString& step,
                   const QString& check) {
    if (Step(self, {reset, dir}) != 0)
        return Fail("cannot prepare " + step.toStdString());
    const std::map<std::string, int> counts = Counts(self, step, dir, KillPoints(dir));
    int kills = 0;
    int failures = 0;
    for (const auto& [syscall, count] : counts) {
        for (int n = 1; n <= count; ++n) {
            if (Step(self, {reset, dir}) != 0)
                return Fail("cannot prepare " + step.toStdString());
            // For example "inject=write:signal=SIGKILL:when=2" kills the step at its second write.
            // The number counts the calls of this one name only.
            const QString inject =
                QString::fromStdString("inject=" + syscall + ":signal=SIGKILL:when=" + std::to_string(n));
            const int ended = QProcess::execute(
                QStringLiteral("strace"),
                {QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-e"),
                 QString::fromStdString("trace=" + syscall), QStringLiteral("-e"), inject, self, step, dir});
            // A step that made fewer calls this time ends normally with 0 and is not counted as a
            // kill, but what it left is checked all the same.
            kills += ended != 0 ? 1 : 0;
            const QString moment =
                QString::fromStdString(step.toStdString() + " killed at " + syscall + " #" + std::to_string(n));
            // A failed check is counted and the loop goes on, so one run of the program shows all
            // the points at which the writer fails.
            failures += Step(self, {check, dir, moment}) != 0 ? 1 : 0;
        }
    }
    std::printf("%s: %d kills, %d failures\n", step.toStdString().c_str(), kills, failures);
    // With no kill at all the checks have only seen undisturbed writers, so their success would
    // prove nothing.
    if (kills == 0)
        return Fail(step.toStdString() + " was never killed: strace cannot watch it here");
    return failures == 0 ? 0 : 1;
}

int Conductor(const QString& self, const QString& dir) {
    // Tries strace on a harmless command first, since tracing may be missing or forbidden, as in
    // some containers. 77 is the exit code that common test runners can take as "skipped", so this
    // does not look like a failure.
    if (QProcess::execute(QStringLiteral("strace"), {QStringLiteral("-qq"), QStringLiteral("-o"),
                                                     QStringLiteral("/dev/null"), QStringLiteral("true")}) != 0) {
        std::printf("strace cannot run here: skipped\n");
        return 77;
    }
    int status = KillEverywhere(self, JoinPath(dir, QStringLiteral("register")), QStringLiteral("reset-register"),
                                QStringLiteral("save-entry"), QStringLiteral("check-register"));
    const QString recovery = JoinPath(dir, QStringLiteral("recovery"));
    // When the listing does not give the names back, only the recovery is left out; the register's
    // result still decides the exit code.
    if (Step(self, {QStringLiteral("probe-listing"), recovery}) != 0) {
        std::printf("recover: skipped, the directory does not list its file names as they are\n");
        return status;
    }
    // The recovery is tested even if the register failed, and a failure of either one stays in the
    // status.
    status |= KillEverywhere(self, recovery, QStringLiteral("reset-run"), QStringLiteral("recover"),
                             QStringLiteral("check-run"));
    return status;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: kavro_crash_stress DIR\n");
        return 2;
    }
    // A directory alone starts the conductor, which calls this same program again with a step's
    // name before the directory. The conductor opens no connection to the share; each step makes
    // its own below.
    if (args.size() == 2)
        return Conductor(app.applicationFilePath(), args[1]);
    const QString& step = args[1];
    const QString& dir = args[2];
    if (!ConnectShareOf(dir))
        return 4;
    // Only the two checks use this text, which says after which kill they run; the other steps are
    // started without it.
    const std::string moment = args.size() > 3 ? args[3].toStdString() : std::string();
    if (step == QLatin1String("reset-register"))
        return ResetRegister(dir);
    if (step == QLatin1String("save-entry"))
        return SaveEntry(dir);
    if (step == QLatin1String("check-register"))
        return CheckRegister(dir, moment);
    if (step == QLatin1String("reset-run"))
        return ResetRun(dir);
    if (step == QLatin1String("probe-listing"))
        return ProbeListing(dir);
    if (step == QLatin1String("recover"))
        return Recover(dir);
    if (step == QLatin1String("check-run"))
        return CheckRun(dir, moment);
    return Fail("unknown step");
}
