// SPDX-License-Identifier: GPL-3.0-or-later
// kelvane-cli keys: list, remove and prune the entries of a password database.
#include "tests/cli/CliTestSupport.h"

#include <gtest/gtest.h>

using namespace filetest;
using namespace clitest;

namespace {

// The passwords database seen through `keys`: made as a user makes it, by encrypting with --keyfile.
class CliKeys : public CliKeyfile
{
protected:
    // The folder as the database names files in it.
    std::string Here(const std::string& name) const
    {
#if defined(_WIN32)
        // The full path with backslashes, from the drive letter on; the scratch folder's path is one.
        return work.path() + "\\" + name;
#else
        return std::filesystem::canonical(work / "").string() + "/" + name;
#endif
    }
    // A full path as the messages name it, normalised (Windows: with backslashes).
    static std::string AsTold(std::string path)
    {
#if defined(_WIN32)
        std::replace(path.begin(), path.end(), '/', '\\');
#endif
        return path;
    }
    Outcome Keys(const std::string& action, const std::vector<std::string>& names = {},
                 const std::string& masterFile = "")
    {
        std::vector<std::string> args = {
            "keys", action, "--keyfile", db, "--master-password-file", masterFile.empty() ? master : masterFile};
        args.insert(args.end(), names.begin(), names.end());
        return Run(args, "", work / "");
    }
};

#if defined(_WIN32)
// Windows names are UTF-16, so a name outside ASCII always reaches the program as valid UTF-8.
const std::string kNonAsciiName = "caf\xC3\xA9";
#else
// "caf\xE9" is Latin-1, not UTF-8: a name a file manager may have made long ago.
const std::string kNonAsciiName = "caf\xE9";
#endif

TEST_F(CliKeys, ListRemoveAndPruneWithAndWithoutTheContainers)
{
    for (const std::string name : {"a.txt", "b.txt", "c.txt", kNonAsciiName.c_str()}) {
        WriteBytes(work / name, Pattern(100, 7));
        ASSERT_EQ(EncryptStoring(work / name, "file-pass-" + name), 0) << name;
    }
    // The user deleted two containers long ago.
    std::filesystem::remove(FsPath(work / "b.txt.cry"));
    std::filesystem::remove(FsPath(work / (kNonAsciiName + ".cry")));

    Outcome o = Keys("list");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "present\t" + Here("a.txt") + "\nmissing\t" + Here("b.txt") + "\npresent\t" + Here("c.txt") +
                         "\nmissing\t" + Here(kNonAsciiName) + "\n");
    EXPECT_FALSE(Contains(o.out + o.err, "file-pass"));

    // A relative name is the file below the current directory.
    o = Keys("remove", {"c.txt"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "removed\t" + Here("c.txt") + "\n");

    // A name without an entry is told and fails the run; the other is removed all the same.
    o = Keys("remove", {Here("nope"), Here("a.txt")});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "removed\t" + Here("a.txt") + "\n");
    EXPECT_TRUE(Contains(o.err, Here("nope") + ": no password is stored under this name")) << o.err;

    o = Keys("prune");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "removed\t" + Here("b.txt") + "\nremoved\t" + Here(kNonAsciiName) + "\n");

    o = Keys("prune");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_TRUE(Contains(o.err, "no entry of a missing container")) << o.err;
    o = Keys("list");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_TRUE(Contains(o.err, "no password is stored in " + AsTold(db))) << o.err;
    // The containers themselves were never touched.
    EXPECT_EQ(work.List(), (std::vector<std::string>{"a.txt.cry", "c.txt.cry"}));
}

// A database may hold a name in another spelling than kelvane-cli's own (an older program stored a
// path as it was given; on Windows perhaps with forward slashes): remove takes a full path as list
// prints it. A relative name, in any letter case where names ignore it, is the file below the
// current directory.
TEST_F(CliKeys, AFullPathIsTakenAsListed)
{
#if defined(_WIN32)
    const std::string other = work / "old.txt";
#else
    const std::string other = Here("./old.txt");
#endif
    WriteBytes(db, pwtest::BuildDatabase("master-of-db", pwtest::TableText({Here("new.txt") + "=2", other + "=1"})));

    Outcome o = Keys("list");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "missing\t" + other + "\nmissing\t" + Here("new.txt") + "\n");

    o = Keys("remove", {other});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "removed\t" + other + "\n");

    o = Keys("remove", {kCaseSensitiveNames ? "new.txt" : "NEW.txt"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "removed\t" + Here("new.txt") + "\n");
    EXPECT_EQ(Keys("list").out, "");
}

TEST_F(CliKeys, AWrongMasterPasswordChangesNothing)
{
    WriteBytes(work / "gone", Pattern(10, 8));
    ASSERT_EQ(EncryptStoring(work / "gone", "file-pass-x"), 0);
    std::filesystem::remove(work / "gone.cry");
    const Bytes before = ReadBytes(db);
    const std::string wrong = PasswordFile("not-the-master");
    for (const std::string action : {"list", "remove", "prune"}) {
        const Outcome o = Keys(
            action, action == "remove" ? std::vector<std::string>{Here("gone")} : std::vector<std::string>{}, wrong);
        EXPECT_EQ(o.status, 1) << action;
        EXPECT_TRUE(Contains(o.err, "Invalid password.")) << action << o.err;
        EXPECT_EQ(o.out, "") << action;
        EXPECT_EQ(ReadBytes(db), before) << action;
    }
}

TEST_F(CliKeys, NoDatabaseThereIsToldWithoutAskingForTheMasterPassword)
{
    const std::string none = io / "none.key";
    const Outcome o = Run({"keys", "list", "--keyfile", none});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(Contains(o.err, AsTold(none) + ": no password database there")) << o.err;
    EXPECT_FALSE(Contains(o.err, "master password")) << o.err;
    EXPECT_FALSE(Exists(none));
    EXPECT_FALSE(Exists(none + ".lock"));
}

TEST_F(CliKeys, UsageErrors)
{
    const std::vector<std::vector<std::string>> cases = {
        {"keys"},
        {"keys", "frob", "--keyfile", db},
        {"keys", "list"},
        {"keys", "list", "--keyfile"},
        {"keys", "list", "--keyfile", db, "extra"},
        {"keys", "prune", "--keyfile", db, "--method", "des"},
        {"keys", "remove", "--keyfile", db},
        {"keys", "remove", "--master-password-file", master, "x"},
    };
    for (const auto& args : cases) {
        std::string line;
        for (const auto& a : args)
            line += a + " ";
        const Outcome o = Run(args);
        EXPECT_EQ(o.status, 2) << line << o.err;
        EXPECT_TRUE(Contains(o.err, "Try 'kelvane-cli --help'.")) << line << o.err;
        EXPECT_FALSE(Exists(db)) << line;
    }
    const Outcome help = Run({"--help"});
    EXPECT_TRUE(Contains(help.out, "kelvane-cli keys -D DB [-M PATH] list|prune|remove NAME...")) << help.out;
}

#if !defined(_WIN32) // flock and /proc/locks; the Windows lock has its tests in the password core
using testplatform::WaitsForALock;

// Another process in the middle of changing the database holds its lock: keys waits for it, as
// encrypt and decrypt do, and then works on what that process saved.
TEST_F(CliKeys, WaitsWhileAnotherProcessChangesTheDatabase)
{
    for (const std::string name : {"a", "b"}) {
        WriteBytes(work / name, Pattern(10, 9));
        ASSERT_EQ(EncryptStoring(work / name, "file-pass-" + name, true), 0);
    }
    std::filesystem::remove(work / "a.cry");
    std::filesystem::remove(work / "b.cry");
    const int lock = ::open((db + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    const Bytes before = ReadBytes(db);

    const pid_t pid = Start(io, {"keys", "prune", "--keyfile", db, "--master-password-file", master}, "");
    bool waiting = false;
    for (int i = 0; i < 10000 && !waiting; ++i) {
        waiting = WaitsForALock(pid);
        if (!waiting) ::usleep(1000);
    }
    EXPECT_TRUE(waiting) << "keys prune did not wait for the lock";
    EXPECT_EQ(ReadBytes(db), before);
    // Meanwhile b's container comes back: the prune decides on disk once it holds the lock.
    WriteBytes(work / "b.cry", Pattern(10, 9));
    ::flock(lock, LOCK_UN);
    ::close(lock);

    const Outcome o = Finish(io, pid);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "removed\t" + Here("a") + "\n");
    EXPECT_EQ(Keys("list").out, "present\t" + Here("b") + "\n");
}
#endif

} // namespace
