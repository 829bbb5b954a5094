// SPDX-License-Identifier: GPL-3.0-or-later
// How much kelvane-cli says: -q errors only, -v a line per file, and the one progress line of a run of
// several files (forced with --progress, never with --no-progress, on a terminal by default).
#include "tests/cli/CliTestSupport.h"

#include "cli/Progress.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include "tests/cli/TerminalSupport.h"
#endif

using namespace filetest;
using namespace clitest;

namespace {

TEST_F(Cli, VerboseTellsEachFileAndQuietOnlyErrors)
{
    WriteBytes(work / "a", Pattern(100, 1));
    WriteBytes(work / "b", Pattern(200, 2));
    const std::string pw = PasswordFile("secret12");
    Outcome o = Run({"encrypt", "-v", "-p", pw, work / "a", work / "b"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "kelvane-cli: encrypted " + (work / "a") + " into " + (work / "a.cry") +
                         "\nkelvane-cli: encrypted " + (work / "b") + " into " + (work / "b.cry") + "\n");
    o = Run({"decrypt", "-Kv", "-p", pw, work / "a.cry"});
    EXPECT_EQ(o.err, "kelvane-cli: decrypted " + (work / "a.cry") + " into " + (work / "a") + "; " + (work / "a.cry") +
                         " kept\n");
    std::filesystem::remove(work / "a.cry");
    // A run with -q prints no summary; its errors still come.
    o = Run({"decrypt", "-rq", "-p", pw, work.path()});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "");
    o = Run({"encrypt", "-q", "-p", pw, work / "missing"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "kelvane-cli: " + (work / "missing") + ": cannot open: No such file or directory\n");
    o = Run({"wipe", "-v", work / "a"});
    EXPECT_EQ(o.err, "kelvane-cli: wiped " + (work / "a") + "\n");
}

TEST_F(Cli, TheRunsProgressLineCountsFilesAndBytes)
{
    EXPECT_EQ(RunProgress::Text(0, 3, 0, 3000000, 0.0), "0/3 files, 0.0/3.0 MB");
    EXPECT_EQ(RunProgress::Text(1, 3, 1000000, 3000000, 2.0), "1/3 files, 1.0/3.0 MB, 0.5 MB/s, 00:04 left");
    EXPECT_EQ(RunProgress::Text(3, 3, 3000000, 3000000, 3.0), "3/3 files, 3.0/3.0 MB, 1.0 MB/s, 00:00 left");
    EXPECT_EQ(RunProgress::Text(2, 9, 100, 90000000000, 1.0), "2/9 files, 0.0/90000.0 MB, 0.0 MB/s, 249999:59:59 left");
    // Bytes counted past the total (a file grew) never show more than the total.
    EXPECT_EQ(RunProgress::Text(1, 1, 5000000, 4000000, 1.0), "1/1 files, 4.0/4.0 MB, 4.0 MB/s, 00:00 left");

    unsigned seed = 0;
    for (const char* name : {"f0", "f1", "f2"})
        WriteBytes(work / name, Pattern(5000, ++seed));
    const std::string pw = PasswordFile("secret12");
    // Forced on where it would not be drawn (standard error is a file here), for one by one and for
    // several at a time; drawn, then cleared.
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(jobs);
        Outcome o = Run({"encrypt", "-r", "-j", jobs, "--progress", "-p", pw, work.path()});
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_TRUE(Contains(o.err, "/3 files, 0.0/0.0 MB")) << o.err;
#if defined(_WIN32)
        // Blanked with spaces: older consoles show escape sequences as text.
        EXPECT_EQ(o.err.back(), '\r') << o.err;
#else
        EXPECT_EQ(o.err.substr(o.err.size() - 4), "\r\033[K") << o.err;
#endif
        o = Run({"decrypt", "-r", "-j", jobs, "-p", pw, work.path()});
        EXPECT_EQ(o.err, "");
    }
}

TEST_F(Cli, OnATerminalARunDrawsItsProgressUnlessToldNot)
{
#if defined(_WIN32)
    KELVANE_POSIX_ONLY("a pseudo-terminal");
#else
    unsigned seed = 0;
    for (const char* name : {"f0", "f1", "f2"})
        WriteBytes(work / name, Pattern(5000, ++seed));
    const std::string pw = PasswordFile("secret12");
    terminaltest::TerminalRun run = terminaltest::RunOnTerminal({"encrypt", "-r", "-p", pw, work.path()}, {});
    EXPECT_EQ(run.status, 0) << run.screen;
    EXPECT_TRUE(Contains(run.screen, "files, ")) << run.screen;
    run = terminaltest::RunOnTerminal({"decrypt", "-r", "--no-progress", "-p", pw, work.path()}, {});
    EXPECT_EQ(run.status, 0) << run.screen;
    EXPECT_FALSE(Contains(run.screen, "files, ")) << run.screen;
    run = terminaltest::RunOnTerminal({"encrypt", "-rq", "-p", pw, work.path()}, {});
    EXPECT_EQ(run.status, 0) << run.screen;
    EXPECT_EQ(run.screen, "");
#endif
}

} // namespace
