// SPDX-License-Identifier: GPL-3.0-or-later
// POSIX only: part of a test run by a user whom permission bits keep out, also when the tests run as
// root (as CI does, and root passes every permission check): "nobody" then, in a forked child that
// drops root's privileges with setresuid; the test's own user otherwise.
#pragma once

#if !defined(_WIN32)

#include <cerrno>
#include <cstdio>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace otheruser {

// The user and group "nobody" on Debian.
constexpr uid_t kUid = 65534;
constexpr gid_t kGid = 65534;

// Makes `path` the property of the user the child will be (nothing when the tests do not run as
// root: the file is already theirs). False when the change was refused.
inline bool GiveAway(const std::string& path)
{
    return ::geteuid() != 0 || ::lchown(path.c_str(), kUid, kGid) == 0;
}

// In a forked child: becomes "nobody" for good when running as root (supplementary groups dropped
// too); does nothing otherwise. False when root's privileges could not all be given up.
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

// Runs `body` in a forked child as that user and returns what it returned.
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

} // namespace otheruser

#endif
