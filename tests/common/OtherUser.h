// SPDX-License-Identifier: GPL-3.0-or-later
// Part of a test run as another user of the machine: what a second user can and cannot do to our
// files, and permissions that would not keep root out. A forked child of a test run as root gives up
// root for good (setresuid) before it runs the part; elsewhere such a test skips and says why.
// POSIX only.
#pragma once

#if !defined(_WIN32)

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testplatform {

// "nobody" on Debian and most other systems; any unprivileged id would do.
constexpr uid_t kOtherUid = 65534;
constexpr gid_t kOtherGid = 65534;

// Empty when this process can run code as another user; otherwise why it cannot.
inline std::string WhyNoOtherUser()
{
    if (::geteuid() != 0) return "needs root, to run part of the test as a second user (CI runs the tests as root)";
    return {};
}

struct OtherUserRun
{
    bool ran = false; // the child started as the other user
    int status = -1;  // its exit status: 0 when the body returned
    std::string output;
};

// Runs `body` in a forked child that has dropped every privilege and runs as kOtherUid/kOtherGid with
// no supplementary groups; what the body returns comes back as `output`. The body must not use the
// test framework's assertions (they would be counted in the child only): it returns what the parent
// then checks. Call only when WhyNoOtherUser() is empty.
inline OtherUserRun RunAsOtherUser(const std::function<std::string()>& body)
{
    OtherUserRun run;
    int channel[2];
    if (::pipe(channel) != 0) return run;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return run;
    }
    if (pid == 0) {
        ::close(channel[0]);
        // Groups first: once the user id is gone, so is the right to change them.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kOtherGid, kOtherGid, kOtherGid) != 0 ||
            ::setresuid(kOtherUid, kOtherUid, kOtherUid) != 0 || ::geteuid() != kOtherUid)
            ::_exit(101);
        const std::string out = std::string(1, '+') + body();
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::write(channel[1], out.data() + done, out.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ::_exit(102);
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
        run.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // The marker tells a body that ran (and returned nothing) from a child that never got that far.
    run.ran = !run.output.empty() && run.output[0] == '+';
    if (run.ran) run.output.erase(0, 1);
    return run;
}

// Whether the other user can open `path` with `flags` (O_RDONLY, O_WRONLY, ...): "opened", or the
// system's reason it could not ("Permission denied").
inline std::string OtherUserOpens(const std::string& path, int flags)
{
    const OtherUserRun run = RunAsOtherUser([&path, flags] {
        const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return std::string(std::strerror(errno));
        ::close(fd);
        return std::string("opened");
    });
    return run.ran ? run.output : "the other user's process did not run";
}

} // namespace testplatform

#endif
