#pragma once
// A full disk without root: a child process whose files cannot grow past a size (RLIMIT_FSIZE), with
// SIGXFSZ ignored so that a write past it fails with EFBIG instead of killing the process.

#include <functional>
#include <sys/types.h>

namespace kavro::test {

/// What a write past the limit does to the child.
enum class PastTheLimit {
    Fails, ///< SIGXFSZ ignored: the write fails with EFBIG
    Kills, ///< SIGXFSZ as it comes: the child dies in the middle of the write, as from kill -9
};

/// Runs `write` in a child process limited to files of `limit` bytes and answers what it returned
/// (0..255), or -1 when the child did not end normally. The child shares nothing with the test but
/// the files it writes: check them afterwards.
int InChildWithFileSizeLimit(off_t limit, const std::function<int()>& write, PastTheLimit past = PastTheLimit::Fails);

} // namespace kavro::test
