// SPDX-License-Identifier: GPL-3.0-or-later
// kelvane-cli encrypt and decrypt with a password database (--keyfile).
#include "tests/cli/CliTestSupport.h"

#include <gtest/gtest.h>

using namespace filetest;
using namespace clitest;

namespace {

// Stored on encryption under the absolute plain path, recalled on decryption without a file
// password, and gone from the database once that decryption succeeded.
TEST_F(CliKeyfile, StoresAndRecallsThePasswordOfEachFile)
{
    const Bytes a = Pattern(3000, 1), b = Pattern(17, 2);
    WriteBytes(work / "a.txt", a);
    WriteBytes(work / "b.txt", b);
    const Outcome enc = Run({"encrypt", "--password-file", PasswordFile("file-pass-1"), "--keyfile", db,
                             "--master-password-file", master, "a.txt", "b.txt"},
                            "", work / "");
    ASSERT_EQ(enc.status, 0) << enc.err;
    ASSERT_TRUE(Exists(db));

    // No --password-file and no terminal: only the database can give the password.
    const Outcome dec = Run({"decrypt", "--keyfile", db, "--master-password-file", master, work / "a.txt.cry"});
    ASSERT_EQ(dec.status, 0) << dec.err;
    EXPECT_EQ(ReadBytes(work / "a.txt"), a);

    // a.txt's entry was used up; b.txt's is still there.
    MakeContainer(work / "a.txt", a, 1, "file-pass-1");
    std::filesystem::remove(work / "a.txt");
    const Outcome again = Run({"decrypt", "--keyfile", db, "--master-password-file", master, work / "a.txt.cry"});
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(Exists(work / "a.txt.cry"));
    const Outcome other = Run({"decrypt", "--keyfile", db, "--master-password-file", master, work / "b.txt.cry"});
    EXPECT_EQ(other.status, 0) << other.err;
    EXPECT_EQ(ReadBytes(work / "b.txt"), b);
}

// A failed decryption must not cost the file its only remembered password.
TEST_F(CliKeyfile, AFailedDecryptionKeepsTheStoredPassword)
{
    const Bytes a = Pattern(5000, 3);
    WriteBytes(work / "a.txt", a);
    ASSERT_EQ(EncryptStoring(work / "a.txt", "file-pass-2"), 0);
    const Bytes container = ReadBytes(work / "a.txt.cry");
    Bytes damaged = container;
    damaged[40] ^= 0x01;
    WriteBytes(work / "a.txt.cry", damaged);
    const Outcome bad = Run({"decrypt", "--keyfile", db, "--master-password-file", master, work / "a.txt.cry"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_FALSE(Exists(work / "a.txt"));
    // The stored password opened the file; the data is what is wrong, so it is not blamed.
    EXPECT_TRUE(Contains(bad.err, "is damaged")) << bad.err;
    EXPECT_FALSE(Contains(bad.err, "does not open")) << bad.err;

    WriteBytes(work / "a.txt.cry", container);
    const Outcome good = Run({"decrypt", "--keyfile", db, "--master-password-file", master, work / "a.txt.cry"});
    ASSERT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(ReadBytes(work / "a.txt"), a);
}

// A stored password that no longer opens the file (the container was replaced) must not lock it:
// the file password is tried, and the stale entry goes once that one opens it.
TEST_F(CliKeyfile, AStaleStoredPasswordGivesWayToTheFilePassword)
{
    const Bytes a = Pattern(700, 6);
    WriteBytes(work / "a.txt", a);
    ASSERT_EQ(EncryptStoring(work / "a.txt", "old-pass"), 0);
    std::filesystem::remove(work / "a.txt.cry");
    MakeContainer(work / "a.txt", a, 4, "new-pass");

    const Outcome alone = Run({"decrypt", "--keyfile", db, "--master-password-file", master, work / "a.txt.cry"});
    EXPECT_EQ(alone.status, 1);
    EXPECT_TRUE(Exists(work / "a.txt.cry"));
    EXPECT_FALSE(Exists(work / "a.txt"));

    const Outcome typed = Run({"decrypt", "--keyfile", db, "--master-password-file", master, "--password-file",
                               PasswordFile("new-pass"), work / "a.txt.cry"});
    ASSERT_EQ(typed.status, 0) << typed.err;
    EXPECT_TRUE(Contains(typed.err, "does not open"));
    EXPECT_EQ(ReadBytes(work / "a.txt"), a);

    // The stale entry is gone: a container under the old password is no longer opened from the database.
    std::filesystem::remove(work / "a.txt");
    MakeContainer(work / "a.txt", a, 4, "old-pass");
    EXPECT_EQ(Run({"decrypt", "--keyfile", db, "--master-password-file", master, work / "a.txt.cry"}).status, 1);
}

TEST_F(CliKeyfile, WrongMasterPasswordForAnExistingDatabase)
{
    WriteBytes(work / "a.txt", Pattern(10, 4));
    ASSERT_EQ(EncryptStoring(work / "a.txt", "file-pass-3", true), 0);
    const Bytes before = ReadBytes(db);
    const Outcome wrong =
        Run({"decrypt", "--keyfile", db, "--master-password-file", PasswordFile("not-the-master"), work / "a.txt.cry"});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_TRUE(Contains(wrong.err, "Invalid password."));
    EXPECT_EQ(ReadBytes(db), before);
    EXPECT_TRUE(Exists(work / "a.txt.cry"));
}

// A file the database knows nothing of falls back to the file password.
TEST_F(CliKeyfile, UnknownFileFallsBackToTheFilePassword)
{
    const Bytes a = Pattern(100, 5);
    MakeContainer(work / "a.txt", a, 4, "typed-pass");
    const Outcome dec = Run({"decrypt", "--keyfile", db, "--master-password-file", master, "--password-file",
                             PasswordFile("typed-pass"), work / "a.txt.cry"});
    ASSERT_EQ(dec.status, 0) << dec.err;
    EXPECT_EQ(ReadBytes(work / "a.txt"), a);
}

} // namespace

namespace {

// A master password file that makes a new database meets the dialog's rules; an existing database
// is opened by whatever opens it, with a note when bytes beyond the 16 that count are ignored.
TEST_F(CliKeyfile, MasterPasswordFromAFile)
{
    const std::string alpha = "\xCE\xB1";
    std::string greek8, greek9;
    for (int i = 0; i < 8; ++i)
        greek8 += alpha;
    greek9 = greek8 + alpha;
    const struct
    {
        const char* label;
        std::string master;
        const char* refusal; // nullptr: a new database is made
    } cases[] = {
        {"empty", "", "Too few characters in password."},
        {"three", "abc", "Too few characters in password."},
        {"five", "abcde", "Too few characters in password."},
        {"six", "abcdef", nullptr},
        {"sixteen", std::string(16, 'm'), nullptr},
        {"seventeen", std::string(17, 'm'), "Too many characters in password."},
        {"a hundred", std::string(100, 'm'), "Too many characters in password."},
        {"eight greek, 16 bytes", greek8, nullptr},
        {"nine greek, 18 bytes", greek9, "Too many characters in password."},
    };
    const Bytes plain = Pattern(64, 30);
    WriteBytes(work / "f", plain);
    for (const auto& c : cases) {
        const Outcome o = Run({"encrypt", "--keep", "--password-file", PasswordFile("file-pass"), "--keyfile", db,
                               "--master-password-file", PasswordFile(c.master), work / "f"});
        if (c.refusal != nullptr) {
            EXPECT_EQ(o.status, 1) << c.label;
            EXPECT_TRUE(Contains(o.err, c.refusal)) << c.label << ": " << o.err;
            EXPECT_FALSE(Exists(db)) << c.label;
            EXPECT_FALSE(Exists(work / "f.cry")) << c.label;
        } else {
            EXPECT_EQ(o.status, 0) << c.label << ": " << o.err;
            EXPECT_TRUE(Exists(db)) << c.label;
        }
        std::filesystem::remove(db);
        std::filesystem::remove(work / "f.cry");
    }

    // An existing database made under 16 bytes opens with them and anything after them, and the
    // user is told that the rest did not count.
    ASSERT_EQ(Run({"encrypt", "--keep", "--password-file", PasswordFile("file-pass"), "--keyfile", db,
                   "--master-password-file", PasswordFile("0123456789abcdef"), work / "f"})
                  .status,
              0);
    std::filesystem::remove(work / "f");
    Outcome o = Run({"decrypt", "--keep", "--keyfile", db, "--master-password-file",
                     PasswordFile("0123456789abcdef-and-more"), work / "f.cry"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(Contains(o.err, "only the first 16 bytes of the master password count")) << o.err;
    EXPECT_EQ(ReadBytes(work / "f"), plain);
}

// A secret without a line end is read up to a limit, never without end.
TEST_F(CliKeyfile, ASecretWithoutLineEndIsReadUpToALimit)
{
    const std::string longFile = io / "long";
    WriteText(longFile, std::string(10 * 1024, 's'));
    const std::string filePassword = PasswordFile("file-pass");
    const Bytes plain = Pattern(64, 31);
    WriteBytes(work / "f", plain);
    struct Case
    {
        const char* label;
        std::vector<std::string> options;
    };
    std::vector<Case> cases = {
        {"password of 10 KiB", {"--password-file", longFile}},
        {"master password of 10 KiB",
         {"--password-file", filePassword, "--keyfile", db, "--master-password-file", longFile}},
    };
#if !defined(_WIN32) // a device without end
    cases.push_back({"password from /dev/zero", {"--password-file", "/dev/zero"}});
    cases.push_back({"master password from /dev/zero",
                     {"--password-file", filePassword, "--keyfile", db, "--master-password-file", "/dev/zero"}});
#endif
    for (const auto& c : cases) {
        std::vector<std::string> args = {"encrypt", "--keep"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(work / "f");
        const Outcome o = Run(args);
        EXPECT_EQ(o.status, 1) << c.label;
        EXPECT_TRUE(Contains(o.err, "Too many characters in password.")) << c.label << ": " << o.err;
        EXPECT_EQ(work.List(), std::vector<std::string>{"f"}) << c.label;
        EXPECT_FALSE(Exists(db)) << c.label;
    }
    EXPECT_EQ(ReadBytes(work / "f"), plain);
}

} // namespace

namespace {

// Runs sharing one database each store their file's password: every one is kept, so every plain
// file that was wiped can be decrypted from the database alone. The files share one folder, where the
// wipes running at once must not meet at their intermediate names either.
TEST_F(CliKeyfile, ParallelRunsKeepEveryStoredPassword)
{
    constexpr int kRuns = 8;
    const auto plainPath = [&](int i) {
        std::string name = "f";
        name += std::to_string(i);
        return work / name;
    };
    const auto plainData = [](int i) {
        return Pattern(static_cast<std::size_t>(500 + i), static_cast<unsigned>(40 + i));
    };
    std::vector<std::unique_ptr<TempDir>> ios;
    std::vector<Process> pids;
    for (int i = 0; i < kRuns; ++i) {
        WriteBytes(plainPath(i), plainData(i));
        ios.push_back(std::make_unique<TempDir>("cli-run"));
        pids.push_back(Start(*ios.back(),
                             {"encrypt", "--password-file", PasswordFile("file-pass-" + std::to_string(i)), "--keyfile",
                              db, "--master-password-file", master, plainPath(i)},
                             ""));
    }
    for (int i = 0; i < kRuns; ++i) {
        const Outcome o = Finish(*ios[static_cast<std::size_t>(i)], pids[static_cast<std::size_t>(i)]);
        EXPECT_EQ(o.status, 0) << i << ": " << o.err;
        EXPECT_FALSE(Exists(plainPath(i))) << i;
    }

    std::vector<std::string> args = {"decrypt", "--keyfile", db, "--master-password-file", master};
    for (int i = 0; i < kRuns; ++i)
        args.push_back(plainPath(i) + ".cry");
    const Outcome o = Run(args);
    EXPECT_EQ(o.status, 0) << o.err;
    for (int i = 0; i < kRuns; ++i)
        EXPECT_EQ(ReadBytes(plainPath(i)), plainData(i)) << i;
}

} // namespace

// The database must be able to take the password before the plain file is touched: no container
// whose password would be lost, and the files after it are left for another run.
TEST_F(CliKeyfile, ADatabaseThatCannotBeWrittenStopsTheRunBeforeTheFile)
{
    const Bytes a = Pattern(700, 31), b = Pattern(70, 32);
    WriteBytes(work / "a.txt", a);
    WriteBytes(work / "b.txt", b);
    WriteBytes(io / "not-a-folder", Pattern(1, 33));
    const std::string unwritable = io / "not-a-folder/passwords.key";
    const Outcome o = Run({"encrypt", "--password-file", PasswordFile("file-pass-9"), "--keyfile", unwritable,
                           "--master-password-file", master, work / "a.txt", work / "b.txt"});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(Contains(o.err, "cannot take the password of " + (work / "a.txt"))) << o.err;
    EXPECT_TRUE(Contains(o.err, (work / "b.txt") + " and the files after it were not processed")) << o.err;
    EXPECT_EQ(work.List(), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(ReadBytes(work / "a.txt"), a);
}

// A file that is not there, or is no regular file, is refused before a password is asked for it.

// A database that is there but cannot be read (mode 0200) is never replaced by a new one holding only
// the next password: every command that uses it refuses with the database error and the system's
// reason, and no file is touched. Run by a user whom the mode keeps out, also when the tests run as
// root.
TEST_F(CliKeyfile, AnUnreadableDatabaseIsRefusedAndNothingIsTouched)
{
#if defined(_WIN32)
    KELVANE_POSIX_ONLY("permission modes");
#else
    const Bytes a = Pattern(700, 41), b = Pattern(70, 42);
    WriteBytes(work / "a.txt", a);
    WriteBytes(work / "b.txt", b);
    ASSERT_EQ(EncryptStoring(work / "a.txt", "file-pass-a"), 0);
    const Bytes aCry = ReadBytes(work / "a.txt.cry");
    const std::string filePassword = PasswordFile("file-pass-b");
    const std::string newPassword = PasswordFile("file-pass-new");
    ASSERT_EQ(::chmod(db.c_str(), 0200), 0);
    for (const std::string& path : {work.path(), work / "a.txt.cry", work / "b.txt", io.path(), db, db + ".lock",
                                    master, filePassword, newPassword})
        ASSERT_TRUE(otheruser::GiveAway(path)) << path;
    const Bytes database = ReadBytes(db);
    const std::vector<std::string> files = work.List();
    const std::vector<std::string> beside = io.List();

    const std::vector<std::string> keyfile = {"--keyfile", db, "--master-password-file", master};
    const std::vector<std::vector<std::string>> commands = {
        {"encrypt", "--password-file", filePassword, work / "b.txt"},
        {"decrypt", "--password-file", filePassword, work / "a.txt.cry"},
        {"verify", "--password-file", filePassword, work / "a.txt.cry"},
        {"rekey", "--password-file", filePassword, "--new-password-file", newPassword, work / "a.txt.cry"},
        {"keys", "list"},
        {"keys", "prune"},
    };
    for (std::vector<std::string> args : commands) {
        const std::string name = args[0] + (args[0] == "keys" ? " " + args[1] : "");
        args.insert(args.begin() + (args[0] == "keys" ? 2 : 1), keyfile.begin(), keyfile.end());
        const Outcome o = Finish(io, Start(io, args, "", "", -1, true));
        if (o.status == 126) GTEST_SKIP() << "root's privileges could not be given up";
        EXPECT_EQ(o.status, 1) << name << ": " << o.err;
        EXPECT_TRUE(Contains(o.err, "Error occured while accessing database of passwords.")) << name << ": " << o.err;
        EXPECT_TRUE(Contains(o.err, db + ": " + std::strerror(EACCES))) << name << ": " << o.err;
        EXPECT_EQ(ReadBytes(db), database) << name;
        EXPECT_EQ(io.List(), beside) << name;
        EXPECT_EQ(work.List(), files) << name;
        EXPECT_EQ(ReadBytes(work / "b.txt"), b) << name;
        EXPECT_EQ(ReadBytes(work / "a.txt.cry"), aCry) << name;
    }
#endif
}
