/*
 * Forks a child that takes on the limits and runs the function, ending it with _exit so that
 * inherited exit handlers and buffers are not run twice.
 */
#include "support/ChildProcess.h"

#include <sys/wait.h>
#include <unistd.h>

namespace kavro::test {

int InChild(const std::function<bool()>& limit, const std::function<int()>& run) {
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if (!limit())
            ::_exit(254);
        ::_exit(run() & 0xFF);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace kavro::test
