// SPDX-License-Identifier: GPL-3.0-or-later
// kelvane-cli info and wipe, and what a wipe leaves alone.
#include "tests/cli/CliTestSupport.h"

#include <gtest/gtest.h>

using namespace filetest;
using namespace clitest;

TEST_F(Cli, InfoOfEachMethodAndOfOtherFiles)
{
    const char* const tags[] = {"DES", "IDEA", "DES", "DES", "3xDES"};
    const int headers[] = {14, 35, 14, 35, 35};
    std::vector<std::string> args{"info"};
    for (int method = 0; method <= 4; ++method) {
        const std::string name = work / "m" + std::to_string(method);
        MakeContainer(name, Pattern(static_cast<std::size_t>(1000 + method), 12), method, "secret12");
        args.push_back(name + ".cry");
    }
    Outcome o = Run(args);
    EXPECT_EQ(o.status, 0) << o.err;
    for (int method = 0; method <= 4; ++method) {
        const std::string name = work / "m" + std::to_string(method) + ".cry";
        const std::string expected = name + ": " + tags[method] + ", " + std::to_string(1000 + method) +
                                     " bytes plain, header " + std::to_string(headers[method]) + " bytes";
        EXPECT_TRUE(Contains(o.out, expected + "\n")) << expected << "\n" << o.out;
    }

    WriteText(work / "notes.txt", "just some text, long enough to have a whole header");
    o = Run({"info", work / "notes.txt", work / "m1.cry"});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(Contains(o.out, (work / "notes.txt") + ": -")) << o.out;
    EXPECT_TRUE(Contains(o.out, (work / "m1.cry") + ": IDEA")) << o.out;
    o = Run({"info", work / "absent.cry"});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(Contains(o.out + o.err, (work / "absent.cry") + ": -")) << o.out << o.err;
}

TEST_F(Cli, WipeCommand)
{
    WriteBytes(work / "w", Pattern(2500, 16));
    const Bytes target = Pattern(30, 17);
    WriteBytes(work / "target", target);
    Outcome o = Run({"wipe", work / "w"});
    EXPECT_EQ(o.status, 0) << o.err;
#if defined(_WIN32) // no symbolic link to make there; reparse points: WindowsFiles tests
    EXPECT_EQ(work.List(), (std::vector<std::string>{"target"}));
#else
    std::filesystem::create_symlink("target", work / "link");
    o = Run({"wipe", work / "link"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(ReadBytes(work / "target"), target);
    EXPECT_EQ(work.List(), (std::vector<std::string>{"link", "target"}));
#endif
}

// A file with other names is encrypted and its name removed, but its data, which the other names
// still show, is not overwritten: a note says so and the run counts as a success.
TEST_F(Cli, AFileWithOtherNamesIsNotOverwritten)
{
#if defined(_WIN32)
    KELVANE_POSIX_ONLY(
        "hard links made with link() (the Windows wipe of such a file: WindowsFiles.ReadOnlyFileWithAnotherName)");
#else
    const std::string pw = PasswordFile("secret12");
    const struct
    {
        const char* command;
        std::vector<std::string> leaves;
    } cases[] = {
        {"encrypt", {"a", "doc.cry"}},
        {"wipe", {"a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const Bytes plain = Pattern(3000, 19);
        WriteBytes(work / "doc", plain);
        ASSERT_EQ(::link((work / "doc").c_str(), (work / "a").c_str()), 0);
        std::vector<std::string> args{c.command};
        if (std::string(c.command) == "encrypt") args.insert(args.end(), {"--password-file", pw});
        args.push_back(work / "doc");
        const Outcome o = Run(args);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "kelvane-cli: " + (work / "doc") +
                             " was removed, but its data was not wiped because other names (hard links) share it.\n");
        EXPECT_EQ(work.List(), c.leaves);
        EXPECT_EQ(ReadBytes(work / "a"), plain);
        if (Exists(work / "doc.cry")) {
            const Outcome d = Run({"decrypt", "--password-file", pw, work / "doc.cry"});
            EXPECT_EQ(d.status, 0) << d.err;
            EXPECT_EQ(ReadBytes(work / "doc"), plain);
        }
        std::filesystem::remove(work / "a");
        std::filesystem::remove(work / "doc");
    }
#endif
}

// Files called like the wipe's temporary names, the user's own or left by a stopped wipe, neither
// stop an encryption in their folder nor are touched by it.
TEST_F(Cli, TildeNamesInTheFolderAreLeftAlone)
{
    const Bytes mine = Pattern(40, 20), leftover = Pattern(5000, 21);
    WriteBytes(work / "~", mine);
    WriteBytes(work / "~~~~~~~~.~~~", leftover);
    WriteBytes(work / "f", Pattern(2000, 22));
    WriteBytes(work / "g", Pattern(2000, 23));
    Outcome o = Run({"encrypt", "--password-file", PasswordFile("secret12"), work / "f"});
    EXPECT_EQ(o.status, 0) << o.err;
    o = Run({"wipe", work / "g"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(work.List(), (std::vector<std::string>{"f.cry", "~", "~~~~~~~~.~~~"}));
    EXPECT_EQ(ReadBytes(work / "~"), mine);
    EXPECT_EQ(ReadBytes(work / "~~~~~~~~.~~~"), leftover);
}

// The bit-serial DES of method 0 is slow, so a few megabytes keep the program busy long enough
// to be interrupted in the middle.
