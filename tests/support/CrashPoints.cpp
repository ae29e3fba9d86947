/*
 * Counts the system calls a piece of work makes, or kills it on entering a chosen one, by
 * attaching strace to a forked child. UnderStrace holds the child back until it is watched and
 * serves both uses: SyscallCounts reads the log strace leaves, InChildKilledAtSyscall has strace
 * inject the signal. KillAtEveryWrite joins them, with one counting run to list the moments and
 * then one run for each. The work must therefore make the same calls every time it starts from a
 * reset state.
 */
#include "support/CrashPoints.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kavro::test {

namespace {

int WaitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return status;
}

// The kernel shows the tracer's process id in this line, and 0 while nobody is attached; the
// offset 10 skips "TracerPid:".
bool Traced(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("TracerPid:", 0) == 0)
            return std::atoi(line.c_str() + 10) != 0;
    }
    return false;
}

// Runs `work` in a child that starts only once strace (with `options`) is watching it, so that no call
// of its own comes before the work; answers the child's wait status.
int UnderStrace(const std::function<int()>& work, const std::vector<std::string>& options) {
    // The pipe is the gate: the child blocks in read until the parent sends a byte. It closes its
    // own copy of the write end first, since with that open it could never see end of file if the
    // parent went away.
    int go[2];
    if (::pipe(go) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);
        ::close(go[1]);
        char byte = 0;
        if (::read(go[0], &byte, 1) != 1)
            ::_exit(253);
        ::_exit(work() & 0xFF);
    }
    ::close(go[0]);
    const pid_t tracer = ::fork();
    if (tracer == 0) {
        std::vector<std::string> args{"strace", "-qq", "-p", std::to_string(child)};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::execvp("strace", argv.data());
        ::_exit(127);
    }
    // Polls for about five seconds at most. If strace never attaches, the child is released all
    // the same and runs unwatched, so the log stays empty; CanTraceChildren recognises that case
    // by its missing count.
    for (int i = 0; i < 5000 && tracer > 0 && !Traced(child); ++i)
        ::usleep(1000);
    ::usleep(20000); // strace's filters are in place once it has seized the process
    const char byte = 1;
    [[maybe_unused]] const ssize_t sent = ::write(go[1], &byte, 1);
    ::close(go[1]);
    const int status = WaitFor(child);
    // strace ends after the child it watches; waiting for it means the log is complete before
    // SyscallCounts reads it.
    if (tracer > 0)
        WaitFor(tracer);
    return status;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : ",") + name;
    return joined;
}

} // namespace

bool CanTraceChildren() {
    // Probed once per process and remembered. Removing a path that does not exist changes nothing
    // but still enters unlink, so a working strace reports exactly one call.
    static const bool can = [] {
        const auto counts = SyscallCounts(
            [] {
                ::unlink("/nonexistent/kavro-trace-probe");
                return 0;
            },
            {"unlink"});
        return counts.count("unlink") && counts.at("unlink") == 1;
    }();
    return can;
}

const std::vector<std::string>& WritingSyscalls() {
    static const std::vector<std::string> names{"write",    "pwrite64",  "writev",   "pwritev",   "sendmsg",
                                                "sendto",   "ftruncate", "fsync",    "fdatasync", "unlink",
                                                "unlinkat", "rename",    "renameat", "renameat2", "link",
                                                "linkat",   "openat",    "mkdir",    "mkdirat"};
    return names;
}

std::map<std::string, int> SyscallCounts(const std::function<int()>& work, const std::vector<std::string>& syscalls) {
    char log[] = "/tmp/kavro-strace-XXXXXX";
    const int fd = ::mkstemp(log);
    if (fd >= 0)
        ::close(fd);
    UnderStrace(work, {"-o", log, "-e", "trace=" + Joined(syscalls)});
    std::map<std::string, int> counts;
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        // A line like unlink("/x") = -1 counts under "unlink", the text before the parenthesis.
        // Lines starting with "---" report signals, not calls.
        const size_t paren = line.find('(');
        if (paren != std::string::npos && line.compare(0, 3, "---") != 0)
            ++counts[line.substr(0, paren)];
    }
    std::remove(log);
    return counts;
}

int InChildKilledAtSyscall(const std::function<int()>& work, const std::string& syscall, int occurrence) {
    // strace counts the entries itself: "unlink" with occurrence 3 lets two calls through and
    // kills the child on entering the third.
    const int status = UnderStrace(work, {"-o", "/dev/null", "-e", "trace=" + syscall, "-e",
                                          "inject=" + syscall + ":signal=SIGKILL:when=" + std::to_string(occurrence)});
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int KillAtEveryWrite(const std::function<void()>& reset, const std::function<int()>& work,
                     const std::function<void(const std::string& syscall, int occurrence)>& check) {
    reset();
    const std::map<std::string, int> counts = SyscallCounts(work, WritingSyscalls());
    int kills = 0;
    // Counts of write 3 and fsync 1 make four runs, each starting from reset and stopped at a
    // different call.
    for (const auto& [syscall, count] : counts) {
        for (int n = 1; n <= count; ++n) {
            reset();
            if (InChildKilledAtSyscall(work, syscall, n) == -1)
                ++kills;
            // Looks at what the stopped run left behind, so it has to come before the next reset.
            check(syscall, n);
        }
    }
    return kills;
}

} // namespace kavro::test
