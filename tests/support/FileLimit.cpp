/*
 * Caps file size in the child alone: InChild gets a setup step and the caller's work.
 */
#include "support/FileLimit.h"

#include "support/ChildProcess.h"

#include <csignal>
#include <sys/resource.h>

namespace kavro::test {

int InChildWithFileSizeLimit(off_t limit, const std::function<int()>& write, PastTheLimit past) {
    return InChild(
        [limit, past] {
            // An ignored signal stays ignored across fork, so the killing case sets the default
            // explicitly.
            std::signal(SIGXFSZ, past == PastTheLimit::Fails ? SIG_IGN : SIG_DFL);
            rlimit size{};
            ::getrlimit(RLIMIT_FSIZE, &size);
            size.rlim_cur = static_cast<rlim_t>(limit);
            return ::setrlimit(RLIMIT_FSIZE, &size) == 0;
        },
        write);
}

} // namespace kavro::test
