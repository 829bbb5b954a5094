// SPDX-License-Identifier: GPL-3.0-or-later
// kelvane-cli stopped by signals: a file is done or untouched, and the exit status says so.
#include "tests/cli/CliTestSupport.h"

#include <gtest/gtest.h>

using namespace filetest;
using namespace clitest;

TEST_F(Cli, KilledInTheMiddleLeavesThePlainFileIntact)
{
#if defined(_WIN32)
    KELVANE_POSIX_ONLY("signals and /proc");
#else
    const Bytes plain = Pattern(8u << 20, 18);
    WriteBytes(work / "big", plain);
    const pid_t pid = Start(io, {"encrypt", "--method", "0", "--password-file", "-", work / "big"}, "secret12\n");
    ASSERT_TRUE(WaitUntilReading(pid, work / "big", 3 * 10240)) << Finish(io, pid).err;
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    const Outcome o = Finish(io, pid);
    EXPECT_EQ(o.status, -SIGKILL);
    EXPECT_EQ(work.List(), std::vector<std::string>{"big"});
    EXPECT_TRUE(ReadBytes(work / "big") == plain);
#endif
}

// Ctrl-C, a kill and a closed terminal stop the run cleanly; the exit status is 128 + the signal, as
// shells report a command a signal ended (130 for Ctrl-C).
TEST_F(Cli, InterruptedInTheMiddleStopsCleanly)
{
#if defined(_WIN32)
    KELVANE_POSIX_ONLY("signals and /proc");
#else
    const Bytes plain = Pattern(8u << 20, 19);
    for (const auto& [signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}}) {
        SCOPED_TRACE(signal);
        WriteBytes(work / "big", plain);
        WriteBytes(work / "after", Pattern(10, 20));
        const pid_t pid =
            Start(io, {"encrypt", "--jobs", "1", "--method", "2", "--password-file", "-", work / "big", work / "after"},
                  "secret12\n");
        ASSERT_TRUE(WaitUntilReading(pid, work / "big", 3 * 10240)) << Finish(io, pid).err;
        ASSERT_EQ(::kill(pid, signal), 0);
        const Outcome o = Finish(io, pid);
        EXPECT_EQ(o.status, status);
        EXPECT_TRUE(Contains(o.err, "You have aborted processing " + (work / "big") + ".")) << o.err;
        // The stop ends the run: the next file is not started.
        EXPECT_EQ(work.List(), (std::vector<std::string>{"after", "big"}));
        EXPECT_TRUE(ReadBytes(work / "big") == plain);
    }
#endif
}

// A password that never comes (a FIFO nobody writes to) does not hold the program against Ctrl-C.
TEST_F(Cli, InterruptedWhileWaitingForThePassword)
{
#if defined(_WIN32)
    KELVANE_POSIX_ONLY("signals and FIFOs");
#else
    const std::string fifo = io / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const Bytes plain = Pattern(10, 32);
    WriteBytes(work / "f", plain);
    const pid_t pid = Start(io, {"encrypt", "--password-file", fifo, work / "f"}, "");
    // This open returns once the program has opened the other end, its stop handler set; holding it
    // open keeps the program's read waiting instead of ending at end of file.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // A signal just before the read starts is seen only after it; the next one breaks the read.
    int status = 0;
    pid_t ended = 0;
    for (int attempt = 0; attempt < 2000 && ended == 0; ++attempt) {
        ::kill(pid, SIGINT);
        ::usleep(1000);
        ended = ::waitpid(pid, &status, WNOHANG);
    }
    ::close(writer);
    if (ended == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "kelvane-cli went on waiting for the password after Ctrl-C";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_TRUE(Contains(ReadText(io / "stderr"), "stopped while reading " + fifo)) << ReadText(io / "stderr");
    EXPECT_EQ(work.List(), std::vector<std::string>{"f"});
    EXPECT_EQ(ReadBytes(work / "f"), plain);
#endif
}

TEST_F(Cli, AStopInAParallelRunLeavesEachFileDoneOrUntouched)
{
#if defined(_WIN32)
    KELVANE_POSIX_ONLY("signals and /proc");
#else
    const Bytes big = Pattern(8u << 20, 41);
    WriteBytes(work / "a-big", big);
    std::vector<std::pair<std::string, Bytes>> small;
    for (int i = 0; i < 40; ++i) {
        small.emplace_back(std::to_string(100 + i) + ".txt", Pattern(3000, 600 + static_cast<unsigned>(i)));
        WriteBytes(work / small.back().first, small.back().second);
    }
    const pid_t pid =
        Start(io, {"encrypt", "-r", "--jobs", "2", "--method", "2", "--password-file", "-", work.path()}, "secret12\n");
    ASSERT_TRUE(WaitUntilReading(pid, work / "a-big", 3 * 10240)) << Finish(io, pid).err;
    ASSERT_EQ(::kill(pid, SIGINT), 0);
    const Outcome o = Finish(io, pid);
    EXPECT_EQ(o.status, 130);
    EXPECT_TRUE(ReadBytes(work / "a-big") == big);
    EXPECT_FALSE(std::filesystem::exists(work / "a-big.cry"));
    int done = 0;
    for (const auto& [name, content] : small) {
        if (std::filesystem::exists(work / (name + ".cry"))) {
            EXPECT_FALSE(std::filesystem::exists(work / name)) << name;
            ++done;
        } else {
            EXPECT_TRUE(ReadBytes(work / name) == content) << name;
        }
    }
    EXPECT_TRUE(Contains(o.out, std::to_string(done) + " files encrypted")) << o.out << "\n" << done;
#endif
}
