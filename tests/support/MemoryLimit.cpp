#include "support/MemoryLimit.h"

#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kavro::test {

int InChildWithMemoryRoom(std::size_t room, const std::function<int()>& run) {
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        std::size_t used = 0;
        {
            std::ifstream status("/proc/self/status");
            std::string line;
            while (std::getline(status, line))
                if (line.rfind("VmSize:", 0) == 0)
                    used = std::stoull(line.substr(7)) * 1024;
        }
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = static_cast<rlim_t>(used + room);
        if (used == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(254);
        ::_exit(run() & 0xFF);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace kavro::test
