/*
 * Reads the child's current address space from /proc and caps it at that size plus the given room.
 */
#include "support/MemoryLimit.h"

#include "support/ChildProcess.h"

#include <fstream>
#include <string>
#include <sys/resource.h>

namespace kavro::test {

int InChildWithMemoryRoom(std::size_t room, const std::function<int()>& run) {
    return InChild(
        [room] {
            std::size_t used = 0;
            std::ifstream status("/proc/self/status");
            std::string line;
            // VmSize is given in kB: a line with 2048 yields 2097152 bytes.
            while (std::getline(status, line))
                if (line.rfind("VmSize:", 0) == 0)
                    used = std::stoull(line.substr(7)) * 1024;
            rlimit limit{};
            ::getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = static_cast<rlim_t>(used + room);
            // Without a VmSize line the setup fails instead of setting a cap.
            return used != 0 && ::setrlimit(RLIMIT_AS, &limit) == 0;
        },
        run);
}

} // namespace kavro::test
