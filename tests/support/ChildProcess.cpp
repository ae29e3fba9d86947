#include "support/ChildProcess.h"

#include <ftw.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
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

namespace {

// nftw's callback takes no context; the child is single-minded, so the owner can live here.
uid_t handedToUser = 0;
gid_t handedToGroup = 0;

int HandOver(const char* path, const struct stat*, int, FTW*) {
    return ::lchown(path, handedToUser, handedToGroup);
}

} // namespace

int InChildWithoutPrivileges(const std::string& tree, const std::function<int()>& run) {
    const bool root = ::geteuid() == 0;
    // Looked up before the fork: the user database's locks may be held by another thread at that moment.
    const passwd* nobody = root ? ::getpwnam("nobody") : nullptr;
    const group* nogroup = root ? ::getgrnam("nogroup") : nullptr;
    if (root && !nobody)
        return 254;
    const uid_t uid = nobody ? nobody->pw_uid : 0;
    const gid_t gid = nogroup ? nogroup->gr_gid : nobody ? nobody->pw_gid : 0;
    return InChild(
        [&] {
            if (!root)
                return true;
            handedToUser = uid;
            handedToGroup = gid;
            return ::nftw(tree.c_str(), HandOver, 16, FTW_PHYS) == 0 && ::setgroups(0, nullptr) == 0 &&
                   ::setresgid(gid, gid, gid) == 0 && ::setresuid(uid, uid, uid) == 0 && ::geteuid() != 0 &&
                   ::access(tree.c_str(), R_OK | X_OK) == 0;
        },
        run);
}

} // namespace kavro::test
