// SPDX-License-Identifier: GPL-3.0-or-later
// POSIX only: part of a test run as another user of the machine, one whom permission bits keep out,
// also when the tests run as root (as CI does, and root passes every permission check): "nobody"
// then, in a forked child that gives up root for good with setresuid; the test's own user otherwise.
// What a second user can and cannot do to our files is tested this way.
#pragma once

#if !defined(_WIN32)

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace otheruser {

// The user and group "nobody" on Debian and most other systems; any unprivileged id would do.
constexpr uid_t kUid = 65534;
constexpr gid_t kGid = 65534;

// Empty when a test can run part of itself as a user other than the one who owns its files (only
// root can become another user); otherwise why it cannot.
inline std::string WhyNoOtherUser()
{
    if (::geteuid() != 0) return "needs root, to run part of the test as a second user (CI runs the tests as root)";
    return {};
}

// Makes `path` the property of the user the child will be (nothing when the tests do not run as
// root: the file is already theirs). False when the change was refused.
inline bool GiveAway(const std::string& path)
{
    return ::geteuid() != 0 || ::lchown(path.c_str(), kUid, kGid) == 0;
}

// In a forked child: becomes "nobody" for good when running as root (supplementary groups dropped
// too, first: once the user id is gone, so is the right to change them); does nothing otherwise.
// False when root's privileges could not all be given up.
inline bool DropPrivileges()
{
    if (::geteuid() != 0) return true;
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kGid, kGid, kGid) != 0 || ::setresuid(kUid, kUid, kUid) != 0)
        return false;
    uid_t real = 0, effective = 0, saved = 0;
    return ::getresuid(&real, &effective, &saved) == 0 && real == kUid && effective == kUid && saved == kUid &&
           ::geteuid() != 0;
}

// What a child run as that user gave back.
struct ChildRun
{
    bool ran = false;        // the child ran `body` and ended normally
    bool cannotDrop = false; // root's privileges could not be given up: the test cannot be made
    std::string report;      // what `body` returned
};

// Runs `body` in a forked child as that user and returns what it returned. The body must not use the
// test framework's assertions (they would count in the child only): it returns what the parent then
// checks.
inline ChildRun RunAs(const std::function<std::string()>& body)
{
    ChildRun run;
    int channel[2];
    if (::pipe(channel) != 0) return run;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return run;
    }
    if (pid == 0) {
        ::close(channel[0]);
        if (!DropPrivileges()) ::_exit(3);
        const std::string report = body();
        std::size_t done = 0;
        while (done < report.size()) {
            const ssize_t n = ::write(channel[1], report.data() + done, report.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ::_exit(4);
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(channel[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        run.report.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.cannotDrop = WIFEXITED(status) && WEXITSTATUS(status) == 3;
    run.ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// Whether the other user can open `path` with `flags` (O_RDONLY, O_WRONLY, ...): "opened", or the
// system's reason it could not ("Permission denied").
inline std::string OtherUserOpens(const std::string& path, int flags)
{
    const ChildRun run = RunAs([&path, flags] {
        const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return std::string(std::strerror(errno));
        ::close(fd);
        return std::string("opened");
    });
    return run.ran ? run.report : "the other user's process did not run";
}

} // namespace otheruser

#endif
