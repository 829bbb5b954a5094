// SPDX-License-Identifier: GPL-3.0-or-later
// kelvane-cli's command line: usage errors, --, help and version.
#include "tests/cli/CliTestSupport.h"

#include <gtest/gtest.h>

using namespace filetest;
using namespace clitest;

TEST_F(Cli, UsageErrors)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate", work / "f"},
        {"encrypt"},
        {"encrypt", "--password-file", PasswordFile("secret12")},
        {"encrypt", "--bogus", work / "f"},
        {"encrypt", "--method", "rot13", work / "f"},
        {"encrypt", "--method", "5", work / "f"},
        {"encrypt", work / "f", "--method"},
        {"encrypt", work / "f", "--password-file"},
        {"decrypt", "--method", "des", work / "f.cry"},
        {"info", "--keep", work / "f"},
        {"wipe", "--force", work / "f"},
    };
    WriteBytes(work / "f", Pattern(10, 11));
    for (const auto& args : cases) {
        std::string line;
        for (const auto& a : args)
            line += a + " ";
        const Outcome o = Run(args);
        EXPECT_EQ(o.status, 2) << line << o.err;
        // One line saying what was wrong, and where to read more; not the whole usage.
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 2) << line << o.err;
        EXPECT_TRUE(Contains(o.err, "\nTry 'kelvane-cli --help'.\n")) << line << o.err;
        EXPECT_EQ(work.List(), std::vector<std::string>{"f"}) << line;
    }
}

TEST_F(Cli, DoubleDashEndsTheOptions)
{
    const Bytes plain = Pattern(70, 21);
    WriteBytes(work / "-f", plain);
    const std::string pw = PasswordFile("secret12");
    // Without "--" a name starting with a dash is an unknown option.
    Outcome o = Run({"encrypt", "--password-file", pw, "-f"}, "", work / ".");
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(work.List(), std::vector<std::string>{"-f"});
    o = Run({"encrypt", "--password-file", pw, "--", "-f"}, "", work / ".");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(work.List(), std::vector<std::string>{"-f.cry"});
}

TEST_F(Cli, HelpAndVersion)
{
    Outcome o = Run({"--help"});
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(Contains(o.out, "kelvane-cli encrypt")) << o.out;
    o = Run({"--version"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out.rfind("kelvane-cli ", 0), 0u) << o.out;
}

TEST_F(Cli, JobsNeedsANumber)
{
    for (const std::string value : {"0", "x", "", "257", "2x"}) {
        const Outcome o = Run({"encrypt", "--jobs", value, "--password-file", PasswordFile("secret12"), work / "f"});
        EXPECT_EQ(o.status, 2) << value;
        EXPECT_TRUE(Contains(o.err, "--jobs")) << o.err;
    }
}

// A file-size limit (a quota, a full disk) makes the write fail with a message; the program is not
// killed, and the plain file stays as it was with no partial container beside it.
