#pragma once
// Too little memory without exhausting the machine: a child process whose address space may grow only
// a little past what it holds when it starts (RLIMIT_AS). The sanitizers reserve far more address space
// than any such limit, so tests that use it do not run under them.

#include "support/Sanitizers.h"

#include <cstddef>
#include <functional>

namespace kavro::test {

/// Runs `run` in a child process whose address space may grow by `room` bytes and answers what it
/// returned (0..255), or -1 when the child did not end normally.
int InChildWithMemoryRoom(std::size_t room, const std::function<int()>& run);

} // namespace kavro::test
