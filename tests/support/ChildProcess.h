#pragma once
// Running part of a test in a child process, under limits the test itself must not live with.

#include <functional>
#include <string>

namespace kavro::test {

/// Forks: the child runs `limit` (false: it ends with 254) and then `run`, and ends with what `run`
/// returned (0..255). Answers that status, or -1 when the child did not end normally.
int InChild(const std::function<bool()>& limit, const std::function<int()>& run);

/// Runs `run` in a child process as a user without privileges, so that file permissions hold for it as
/// they do for an examinee. Under root (as CI runs) the child becomes nobody, after handing `tree` (the
/// test's own directory, whose parents nobody must be able to enter) to nobody as if nobody had made it;
/// a normal user stays who it is. Ends with 254 when the child cannot drop its privileges.
int InChildWithoutPrivileges(const std::string& tree, const std::function<int()>& run);

} // namespace kavro::test
