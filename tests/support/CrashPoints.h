#pragma once
// Crashes at every step of a write sequence: the work runs in a child process that strace watches and
// kills (SIGKILL) on entering one chosen system call, as a power cut or kill -9 would at that moment.

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kavro::test {

/// False when strace cannot watch a process here (not installed, ptrace refused): tests then skip.
bool CanTraceChildren();

/// The system calls that change a file or send a request to a file server: the moments where a crash
/// can leave something behind.
const std::vector<std::string>& WritingSyscalls();

/// How many times `work`, run in a child process, enters each of `syscalls` (those it never calls are
/// missing from the answer).
std::map<std::string, int> SyscallCounts(const std::function<int()>& work, const std::vector<std::string>& syscalls);

/// Runs `work` in a child process killed on entering the `occurrence`-th call (from 1) of `syscall`;
/// answers its exit code, or -1 when it was killed.
int InChildKilledAtSyscall(const std::function<int()>& work, const std::string& syscall, int occurrence);

/// Runs `work` once killed at each entry of each writing system call it makes, calling `check` after
/// every kill (with the syscall and occurrence, to name the moment) and `reset` before every run.
/// Answers how many kills were made.
int KillAtEveryWrite(const std::function<void()>& reset, const std::function<int()>& work,
                     const std::function<void(const std::string& syscall, int occurrence)>& check);

} // namespace kavro::test
