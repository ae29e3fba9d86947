// Many workstations, one journal directory: processes that each finish runs against the same journals
// at once, some killed while they hold a journal half written. `check WORKDIR` runs the whole play and
// verifies what the journals hold, with a reader reading them all along; `full WORKDIR` plays it on a 2 MB tmpfs that
// fills up (where a tmpfs can be mounted); `worker`, `die` and `register` are the parts they start. WORKDIR may be a
// directory on a share (\\server\share\dir, see ShareAccess.h).
#include "ShareAccess.h"
#include "exam/Registration.h"
#include "files/Codec.h"
#include "files/Keys.h"
#include "passwords/PasswordRegister.h"
#include "results/JournalDirectory.h"
#include "results/Journals.h"
#include "results/RunRecord.h"
#include "texts/Cp1251.h"
#include "util/Paths.h"
#include "util/ProgramValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace kavro;

namespace {

constexpr int Exams = 12;
const QDate Today(2006, 3, 5);

std::string ExamName(int e) {
    return "exam" + std::to_string(e) + ".fkv";
}
std::string ExamTitle(int e) {
    return ToCp1251(QStringLiteral(u"Тема %1").arg(e));
}
int LastQuestion(int e) {
    return e % 5 + 1;
}
int ExamOf(int id, int run) {
    return (id * 7 + run) % Exams;
}
bool Unfinished(int run) {
    return run % 10 == 9;
}
bool WithReport(int run) {
    return run % 2 == 0;
}
std::string Group(int id, int run) {
    return "WS" + std::to_string(id) + "/" + std::to_string(run);
}
// Several workstations share a name, so their report files compete for the same counter.
std::string Name(int id, int run) {
    return (run % 50 == 7 ? "Examinee@" : "Examinee ") + std::to_string(id % 4);
}

// Answer of question q in the run: right, wrong or don't-know; an unfinished run answered the first few.
char ExpectedMark(int id, int run, int q) {
    if (Unfinished(run) && q >= run % 3)
        return '0';
    return "102"[(id + run + q) % 3];
}

void FillRun(ExamRun& run, int id, int r, int lastQuestion) {
    ResetRun(run);
    for (int q = 0; q <= lastQuestion; ++q) {
        if (Unfinished(r) && q >= r % 3)
            continue;
        run.CorrectAnswers[q] = 1;
        run.ChosenAnswers[q] = "\x01\x02\x63"[(id + r + q) % 3];
    }
    run.Unfinished = Unfinished(r);
    run.Percent = r;
    run.Grade = 2 + r % 4;
}

std::string ReportText(int id, int run) {
    return "report of WS" + std::to_string(id) + " run " + std::to_string(run) + "\r\n";
}

// Where workstations on a share fall back to while it is away: one program directory each below it.
QString FallbackRoot() {
    return qEnvironmentVariable("KAVRO_STRESS_LOCAL");
}

int Worker(const QString& dir, int id, int runs) {
    if (!ConnectShareOf(dir))
        return 1;
    // Locks are held for a moment only: retry often, and for long enough that no line is given up on.
    ScopedRetryPolicy patient({30000, 2});
    ExamSettings settings;
    settings.JournalDir = dir;
    // On a share with a fallback directory the workstation chooses its journal directory before each use,
    // as the program does, and releases the share after each run's journals.
    const bool resolving = IsUncPath(dir) && !FallbackRoot().isEmpty();
    const QString programDir = QDir(FallbackRoot()).filePath(QStringLiteral("ws%1/").arg(id));
    ShareServices shares;
    if (resolving) {
        QDir().mkpath(programDir);
        const ShareAccount account = ShareAccountFromEnvironment();
        settings.SharePath = ToCp1251(dir);
        settings.ShareUser = account.User;
        settings.SharePassword = account.Password;
    }
    const auto resolve = [&] {
        const bool onShare = settings.JournalOnShare;
        settings.JournalDir = *ResolveJournalDir(settings, programDir, shares);
        return onShare && !settings.JournalOnShare;
    };
    ExamRun run;
    TextLines examText;
    InterfaceTexts texts;
    JournalState state;
    Random random(static_cast<uint32_t>(id + 1));
    int currentExam = -1;
    for (int r = 0; r < runs; ++r) {
        const int e = ExamOf(id, r);
        if (e != currentExam) {
            // Another exam is loaded: the window is shown again and looks the subject up afresh.
            currentExam = e;
            if (resolving) {
                settings.JournalOnShare = true;
                resolve();
            }
            PrepareJournals(settings, state);
        }
        settings.LastQuestion = LastQuestion(e);
        settings.SubjectTitle = ExamTitle(e);
        settings.WriteReportFile = WithReport(r);
        FillRun(run, id, r, settings.LastQuestion);
        const QString examFile = QStringLiteral("/exams/") + FromCp1251(ExamName(e));
        const Examinee examinee{Group(id, r), Name(id, r), ""};
        const RunContext context{settings, run, examText, texts, examFile, examinee};
        JournalWriteOptions options;
        options.Today = Today;
        options.Random = &random;
        options.ReportText = [id, r](const RunContext&) { return ReportText(id, r); };
        if (resolving && resolve())
            PrepareJournals(settings, state);
        // The run's in-progress record, as the program keeps it: on the workstation's own disk when the
        // journals are on a share (no other workstation can take a live run for a dead one when the server
        // forgets its locks), naming the journals it belongs to; a killed workstation leaves it behind.
        RunRecorder record;
        JournalEntry progress = MakeJournalEntry(context, options);
        progress.Unfinished = true; // as after an answer: what closing the window then would write
        progress.JournalDir = settings.JournalDir;
        record.Update(resolving ? programDir : settings.JournalDir, progress, random);
        WriteJournals(context, state, options);
        record.Finish();
        if (resolving && settings.JournalOnShare)
            DisconnectNetworkShare(dir);
    }
    return 0;
}

// The only writer of the register: adds entries until the disk has been full a few times in a row.
// Each save either adds its entry or leaves the file byte for byte as it was; anything else is exit 3.
int RegisterWriter(const QString& dir) {
    const QString path = RegisterFilePath(dir);
    TextLines lines;
    Random random(99);
    int refused = 0;
    // A refused entry is tried again (the disk may have room by then), so the register holds Name0, Name1...
    // without a gap whatever the disk refused.
    for (int i = 0; i < 5000 && refused < 5;) {
        const std::string before = FileExists(path) ? ReadWholeFile(path) : std::string();
        const std::string entry = "Name" + std::to_string(i) + "@pw" + std::to_string(i) + "@G@05/03/06";
        const RegisterSave saved = SaveRegisterEntry(path, entry, lines, random);
        const std::string after = ReadWholeFile(path);
        if (saved == RegisterSave::Saved) {
            refused = 0;
            ++i;
            if (!UnscrambleBytes(after, RegisterFileKey(), {}).ends_with(entry))
                return 3;
        } else {
            ++refused;
            if (after != before)
                return 3;
        }
    }
    return 0;
}

// Holds a journal as a writer does, starts its record on a line of its own, and is killed before it can
// finish the line.
int Die(const QString& dir, int which) {
    if (!ConnectShareOf(dir))
        return 1;
    ScopedRetryPolicy patient({30000, 2});
    const auto lineStart = [](bool endsWithLineBreak, bool endsWithCr) {
        return endsWithLineBreak ? std::string() : endsWithCr ? std::string("\n") : std::string("\r\n");
    };
    if (which % 2 == 0) {
        auto file = OpenWithRetries(JoinPath(dir, QLatin1String(ResultJournalName)), ReadWriteShareRead);
        const auto tail = file ? file->ReadTail(2) : std::nullopt;
        if (tail)
            file->Append(lineStart(tail->empty() || tail->ends_with('\n'), tail->ends_with('\r')) +
                         "05/03/06@DIE@torn");
    } else {
        SubjectLookup lookup = LookUpSubject(JoinPath(dir, QLatin1String(SubjectJournalName)), "dying.fkv", "dying");
        if (lookup.File)
            lookup.File->Append(lineStart(lookup.EndsWithLineBreak, lookup.EndsWithCr) + std::to_string(lookup.Number) +
                                "@dyi");
    }
    std::raise(SIGKILL);
    return 1;
}

volatile std::sig_atomic_t readerStop = 0;

// A teacher's tool reading the journals again and again while the lab writes: it must never see a
// run vanish, nor a line that is neither a run nor cut short. Exit 3 when it does.
int Reader(const QString& dir) {
    if (!ConnectShareOf(dir))
        return 1;
    std::signal(SIGTERM, [](int) { readerStop = 1; });
    size_t runs = 0;
    int reads = 0;
    while (!readerStop) {
        try {
            const JournalDirectory read = ReadJournalDirectory(dir);
            if (read.Runs.size() < runs) {
                std::fprintf(stderr, "FAIL: the reader saw %zu runs after %zu\n", read.Runs.size(), runs);
                return 3;
            }
            runs = read.Runs.size();
            for (const BadJournalLine& bad : read.BadLines) {
                if (bad.Problem != LineProblem::Torn) {
                    std::fprintf(stderr, "FAIL: the reader saw a line neither whole nor torn: %s\n", bad.Text.c_str());
                    return 3;
                }
            }
            ++reads;
            // Ten times a second, as a window refreshing far more often than a teacher would: each read
            // lists report/, which on a share is work for the server the workstations write through.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } catch (const KavroError&) {
            // The share went away for a moment: read again.
        }
    }
    std::printf("the reader read the journals %d times while they were written\n", reads);
    return 0;
}

pid_t Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

int Wait(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return status;
}

std::vector<std::string> Fields(std::string_view line) {
    std::vector<std::string> fields(1);
    for (const char c : line) {
        if (c == '@')
            fields.emplace_back();
        else
            fields.back().push_back(c);
    }
    return fields;
}

struct Checker {
    int failures = 0;
    void Fail(const std::string& what) {
        if (++failures <= 20)
            std::fprintf(stderr, "FAIL: %s\n", what.c_str());
    }
};

int Check(const QString& workDir, int processes, int runs) {
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    if (!ConnectShareOf(workDir))
        return 1;
    if (IsUncPath(workDir)) {
        // A directory on a share is made fresh by the caller.
        MakeDirectories(workDir);
    } else {
        QDir(workDir).removeRecursively();
        QDir().mkpath(workDir);
    }
    const QString dir = workDir;
    const std::string dirText = dir.toStdString();
    ExamSettings settings;
    settings.JournalDir = dir;
    JournalState state;
    PrepareJournals(settings, state);

    // Each role has ids of its own: workers 0 .. processes-1, the workstation after the crashes
    // `processes`, the killed workstations above it.
    const int afterCrashes = processes;
    const int firstVictim = processes + 1;
    const pid_t reader = Spawn({"stress", "reader", dirText});
    std::vector<pid_t> workers;
    for (int id = 0; id < processes; ++id)
        workers.push_back(Spawn({"stress", "worker", dirText, std::to_string(id), std::to_string(runs)}));
    // Workstations that are switched off in the middle of their runs, some while holding a journal.
    std::vector<pid_t> victims;
    for (int v = 0; v < 2; ++v)
        victims.push_back(Spawn({"stress", "worker", dirText, std::to_string(firstVictim + v), "100000"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    std::vector<pid_t> dying;
    for (int d = 0; d < 4; ++d) {
        dying.push_back(Spawn({"stress", "die", dirText, std::to_string(d)}));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (pid_t victim : victims)
        kill(victim, SIGKILL);

    Checker check;
    for (pid_t pid : workers) {
        const int status = Wait(pid);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            check.Fail("a worker failed");
    }
    for (pid_t pid : victims)
        Wait(pid);
    for (pid_t pid : dying)
        if (!WIFSIGNALED(Wait(pid)))
            check.Fail("a dying writer was not killed");
    kill(reader, SIGTERM);
    const int readerStatus = Wait(reader);
    if (!WIFEXITED(readerStatus) || WEXITSTATUS(readerStatus) != 0)
        check.Fail("the reader running beside the writers failed");
    const auto written = Clock::now();
    // The next workstation after the crashes: its runs must go in whole.
    if (Wait(Spawn({"stress", "worker", dirText, std::to_string(afterCrashes), "12"})) != 0)
        check.Fail("the run after the crashes failed");
    // Its start recorded the runs of the killed workstations and removed what their writers left.
    const QStringList left = QDir(JoinPath(dir, QLatin1String(InProgressDirectoryName))).entryList(QDir::Files);
    if (!left.isEmpty())
        check.Fail("left in progress after the next start: " + left.join(QLatin1Char(' ')).toStdString());

    // Each journal directory: the one under test, and the program directories of workstations that fell
    // back to theirs while the share was away. Their lines count as much as the share's.
    std::set<std::pair<int, int>> seen;
    std::set<std::string> reports;
    size_t lines = 0, torn = 0, victimLines = 0, fallbackLines = 0;
    int tornSubjects = 0;
    std::map<std::string, int> sharedSubjects;
    const auto checkDirectory = [&](const QString& journalDir, bool fallback) {
        // The subject journal: every exam once, with its own number.
        std::map<std::string, int> subjectNumbers;
        std::set<int> numbers;
        ForEachJournalLine(ReadWholeFile(JoinPath(journalDir, QLatin1String(SubjectJournalName))),
                           [&](std::string_view line) {
                               const std::vector<std::string> f = Fields(line);
                               if (line.empty())
                                   return;
                               if (f.size() == 2 && f[1] == "dyi") {
                                   ++tornSubjects;
                                   return;
                               }
                               if (f.size() != 5) {
                                   check.Fail("subject line not whole: " + std::string(line));
                                   return;
                               }
                               if (!subjectNumbers.emplace(f[1], std::stoi(f[0])).second)
                                   check.Fail("exam listed twice: " + f[1]);
                               if (!numbers.insert(std::stoi(f[0])).second)
                                   check.Fail("subject number given twice: " + f[0]);
                               const int e = std::stoi(f[1].substr(4));
                               if (f[2] != ExamTitle(e) || f[3] != std::to_string(LastQuestion(e) + 1))
                                   check.Fail("subject line wrong: " + std::string(line));
                           });
        if (!fallback) {
            for (int e = 0; e < Exams; ++e)
                if (!subjectNumbers.count(ExamName(e)))
                    check.Fail("exam never listed: " + ExamName(e));
            sharedSubjects = subjectNumbers;
        }

        // The result journal: every run of every workstation exactly once, whole and right.
        ForEachJournalLine(ReadWholeFile(JoinPath(journalDir, QLatin1String(ResultJournalName))),
                           [&](std::string_view line) {
                               ++lines;
                               if (fallback)
                                   ++fallbackLines;
                               if (line == "05/03/06@DIE@torn") {
                                   ++torn;
                                   return;
                               }
                               const std::vector<std::string> f = Fields(line);
                               if (f.size() != 8 || f[0] != "05/03/06" || f[1].rfind("WS", 0) != 0) {
                                   check.Fail("result line not whole: " + std::string(line));
                                   return;
                               }
                               const int id = std::stoi(f[1].substr(2));
                               const int run = std::stoi(f[1].substr(f[1].find('/') + 1));
                               if (id >= firstVictim) {
                                   ++victimLines;
                                   return;
                               }
                               if (!seen.insert({id, run}).second)
                                   check.Fail("line written twice: " + std::string(line));
                               const int e = ExamOf(id, run);
                               std::string marks;
                               for (int q = 0; q <= LastQuestion(e); ++q)
                                   marks.push_back(ExpectedMark(id, run, q));
                               const bool unfinished = Unfinished(run);
                               if (f[2] != "Examinee " + std::to_string(id % 4) ||
                                   f[3] != std::to_string(subjectNumbers[ExamName(e)]) || f[4] != marks ||
                                   f[5] != (unfinished ? "0" : std::to_string(run)) ||
                                   f[6] != (unfinished ? "0" : std::to_string(2 + run % 4)))
                                   check.Fail("result line wrong: " + std::string(line));
                               if (WithReport(run) != !f[7].empty())
                                   check.Fail("report name wrong: " + std::string(line));
                               if (f[7].empty())
                                   return;
                               const QString path =
                                   JoinPath(JoinPath(journalDir, QLatin1String(ReportDirectoryName)), FromCp1251(f[7]));
                               if (!reports.insert(path.toStdString()).second)
                                   check.Fail("report file shared: " + f[7]);
                               if (UnscrambleBytes(ReadWholeFile(path), ReportFileKey(), "") != ReportText(id, run))
                                   check.Fail("report file holds another run: " + f[7]);
                           });
    };
    checkDirectory(dir, false);
    const QString local = FallbackRoot();
    if (!local.isEmpty()) {
        for (const QString& ws : QDir(local).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (QFile::exists(QDir(local).filePath(ws + QStringLiteral("/Journal.fqj"))))
                checkDirectory(QDir(local).filePath(ws) + QLatin1Char('/'), true);
    }
    const std::map<std::string, int>& subjectNumbers = sharedSubjects;

    const size_t expected = static_cast<size_t>(processes) * static_cast<size_t>(runs) + 12;
    // With KAVRO_STRESS_OUTAGE the server goes away once while the workstations write: each may lose the
    // one run whose line was on its way at that moment, never more, and none may be written twice.
    const size_t inFlight = qEnvironmentVariableIsSet("KAVRO_STRESS_OUTAGE") ? static_cast<size_t>(processes) : 0;
    if (seen.size() > expected || seen.size() + inFlight < expected)
        check.Fail("runs recorded: " + std::to_string(seen.size()) + " of " + std::to_string(expected));
    if (torn != 2 || tornSubjects != 2)
        check.Fail("the dying writers left " + std::to_string(torn) + " and " + std::to_string(tornSubjects) +
                   " torn lines instead of 2 and 2");

    // The teacher's reader takes every whole line for a run, and only the dying writers' lines for torn.
    const JournalDirectory read = ReadJournalDirectory(dir);
    if (read.Runs.size() != lines - fallbackLines - torn || read.BadLines.size() != 4 ||
        std::any_of(read.BadLines.begin(), read.BadLines.end(),
                    [](const BadJournalLine& bad) { return bad.Problem != LineProblem::Torn; }))
        check.Fail("the reader finds " + std::to_string(read.Runs.size()) + " runs and " +
                   std::to_string(read.BadLines.size()) + " unread lines");

    // And the registration page reads what the crashes left.
    RegistrationLines source;
    if (ReadRegistrationSource(dir, true, source, {3, 10}) != RegistrationRead::Read ||
        source.Count() < lines - fallbackLines)
        check.Fail("the result journal does not read back");

    const auto ms = [](auto d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    if (seen.size() < expected)
        std::printf("%zu runs lost while the server went away\n", expected - seen.size());
    std::printf("%d workstations x %d runs: %zu journal lines (%zu torn by killed writers, %zu from killed "
                "workstations, %zu in program directories after a fallback), %zu report files, %zu subjects; "
                "written in %lld ms, all in %lld ms\n",
                processes, runs, lines, torn, victimLines, fallbackLines, reports.size(), subjectNumbers.size(),
                static_cast<long long>(ms(written - started)), static_cast<long long>(ms(Clock::now() - started)));
    if (check.failures)
        std::fprintf(stderr, "%d failures\n", check.failures);
    return check.failures ? 1 : 0;
}

// The same play on a small file system that fills up: every line is whole or absent, every report
// named is whole, and the register holds each entry whole or is left as it was.
int CheckFullDisk(const QString& workDir, int processes, int runs) {
    QDir().mkpath(workDir);
    const QByteArray mountPoint = QFile::encodeName(workDir);
    ::umount(mountPoint.constData());
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=2m") != 0) {
        std::printf("cannot mount a tmpfs at %s (not root?): skipped\n", mountPoint.constData());
        return 77;
    }
    struct Unmount {
        QByteArray at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{mountPoint};
    const QString dir = workDir;
    const std::string dirText = dir.toStdString();
    ExamSettings settings;
    settings.JournalDir = dir;
    JournalState state;
    PrepareJournals(settings, state);

    Checker check;
    std::vector<pid_t> workers;
    for (int id = 0; id < processes; ++id)
        workers.push_back(Spawn({"stress", "worker", dirText, std::to_string(id), std::to_string(runs)}));
    const pid_t registerWriter = Spawn({"stress", "register", dirText});
    for (pid_t pid : workers)
        if (Wait(pid) != 0)
            check.Fail("a worker failed");
    if (Wait(registerWriter) != 0)
        check.Fail("a register save neither added its entry nor left the file as it was");

    std::map<std::string, int> subjectNumbers;
    ForEachJournalLine(ReadWholeFile(JoinPath(dir, QLatin1String(SubjectJournalName))), [&](std::string_view line) {
        const std::vector<std::string> f = Fields(line);
        if (f.size() != 5 || f[1].rfind("exam", 0) != 0)
            check.Fail("subject line not whole: " + std::string(line));
        else if (!subjectNumbers.emplace(f[1], std::stoi(f[0])).second)
            check.Fail("exam listed twice: " + f[1]);
    });
    std::set<std::pair<int, int>> seen;
    size_t reports = 0;
    ForEachJournalLine(ReadWholeFile(JoinPath(dir, QLatin1String(ResultJournalName))), [&](std::string_view line) {
        const std::vector<std::string> f = Fields(line);
        if (f.size() != 8 || f[0] != "05/03/06" || f[1].rfind("WS", 0) != 0 || f[1].find('/') == std::string::npos) {
            check.Fail("result line not whole: " + std::string(line));
            return;
        }
        const int id = std::stoi(f[1].substr(2));
        const int run = std::stoi(f[1].substr(f[1].find('/') + 1));
        if (!seen.insert({id, run}).second)
            check.Fail("line written twice: " + std::string(line));
        const int e = ExamOf(id, run);
        std::string marks;
        for (int q = 0; q <= LastQuestion(e); ++q)
            marks.push_back(ExpectedMark(id, run, q));
        const auto listed = subjectNumbers.find(ExamName(e));
        if (f[4] != marks || (listed != subjectNumbers.end() && f[3] != std::to_string(listed->second)) ||
            (!WithReport(run) && !f[7].empty()))
            check.Fail("result line wrong: " + std::string(line));
        if (f[7].empty())
            return;
        ++reports;
        const QString path = JoinPath(JoinPath(dir, QLatin1String(ReportDirectoryName)), FromCp1251(f[7]));
        if (UnscrambleBytes(ReadWholeFile(path), ReportFileKey(), "") != ReportText(id, run))
            check.Fail("report file not whole: " + f[7]);
    });
    // No report file is ever left empty or cut, named or not.
    for (const QString& name : QDir(JoinPath(dir, QLatin1String(ReportDirectoryName))).entryList(QDir::Files)) {
        const std::string plain = UnscrambleBytes(
            ReadWholeFile(JoinPath(JoinPath(dir, QLatin1String(ReportDirectoryName)), name)), ReportFileKey(), "");
        if (!plain.starts_with("report of WS") || !plain.ends_with("\r\n"))
            check.Fail("report file not whole: " + name.toStdString());
    }
    const std::string reg = UnscrambleBytes(ReadWholeFile(RegisterFilePath(dir)), RegisterFileKey(), {});
    TextLines registered(reg);
    for (int i = 0; i < registered.Count(); ++i)
        if (registered[i] != "Name" + std::to_string(i) + "@pw" + std::to_string(i) + "@G@05/03/06")
            check.Fail("register line " + std::to_string(i) + " wrong: " + std::string(registered[i]));
    if (seen.empty() || seen.size() >= static_cast<size_t>(processes) * static_cast<size_t>(runs))
        check.Fail("the disk did not fill up in the middle: " + std::to_string(seen.size()) + " runs recorded");
    std::printf("full 2 MB disk, %d workstations x %d runs: %zu runs recorded, %zu with their report, %d register "
                "entries\n",
                processes, runs, seen.size(), reports, registered.Count());
    if (check.failures)
        std::fprintf(stderr, "%d failures\n", check.failures);
    return check.failures ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    // The examinee list goes beside the program, as the program's own does: never into the current
    // directory, which is where an unset program directory would put it.
    Program().ProgramDir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QLatin1Char('/');
    if (args.size() >= 5 && args[1] == "worker")
        return Worker(QString::fromStdString(args[2]), std::stoi(args[3]), std::stoi(args[4]));
    if (args.size() >= 4 && args[1] == "die")
        return Die(QString::fromStdString(args[2]), std::stoi(args[3]));
    if (args.size() >= 3 && args[1] == "reader")
        return Reader(QString::fromStdString(args[2]));
    if (args.size() >= 3 && args[1] == "register")
        return RegisterWriter(QString::fromStdString(args[2]));
    if (args.size() >= 3 && args[1] == "full")
        return CheckFullDisk(QString::fromStdString(args[2]), args.size() > 3 ? std::stoi(args[3]) : 16,
                             args.size() > 4 ? std::stoi(args[4]) : 300);
    if (args.size() >= 3 && args[1] == "check")
        return Check(QString::fromStdString(args[2]), args.size() > 3 ? std::stoi(args[3]) : 32,
                     args.size() > 4 ? std::stoi(args[4]) : 200);
    std::fprintf(stderr, "usage: %s check|full WORKDIR [PROCESSES RUNS]\n", argc > 0 ? argv[0] : "stress");
    return 2;
}
