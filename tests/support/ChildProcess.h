#pragma once
// Running part of a test in a child process, under limits the test itself must not live with.

#include <functional>

namespace kavro::test {

/// Forks: the child runs `limit` (false: it ends with 254) and then `run`, and ends with what `run`
/// returned (0..255). Answers that status, or -1 when the child did not end normally.
int InChild(const std::function<bool()>& limit, const std::function<int()>& run);

} // namespace kavro::test
