#pragma once
// POSIX calls that a signal may interrupt before they did anything.

#include <cerrno>

namespace kavro {

/// Calls `call` again while it fails with EINTR; answers its last result.
template <typename Call> int RetryOnInterrupt(Call call) {
    int result;
    do {
        result = call();
    } while (result == -1 && errno == EINTR);
    return result;
}

} // namespace kavro
