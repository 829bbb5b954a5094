// SPDX-License-Identifier: GPL-3.0-or-later
// One file's work as the window and kelvane-cli both get it: what the user is asked and told, in
// which order, and what is left on the disk and in the database.
#include "tests/filecrypt/FileCryptorTestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace {

using namespace cryptortest;

// The fix once made twice: a stored password that no longer opens its container gives way to the
// user's, silently, without a second overwrite question, and its entry goes once the file is back.
// A user who then skips the file keeps both the container and the entry.
TEST_F(FileCryptorTest, AStaleStoredPasswordGivesWayToTheUsers)
{
    passwordUi.ExpectDialog({"master-pass"});
    StorePassword("a.txt", "old password");
    MakeContainer("a.txt", plain, "new password");
    MakeContainer("b.txt", plain, "new password");
    StorePassword("b.txt", "old password");
    WriteBytes(dir.Path("a.txt"), Bytes{'x'});

    ui.Overwrite = true;
    ui.Answer("new password");
    const FileResult result = cryptor.Process(Job("a.txt", false));
    EXPECT_EQ(result.Outcome, FileOutcome::Done);
    EXPECT_EQ(ui.Log, (std::vector<std::string>{"settled", "overwrite?", "work -11", "stored refused", "prompt",
                                                "work 0", "removal 0", "finished"}));
    EXPECT_EQ(ReadBytes(dir.Path("a.txt")), plain);
    EXPECT_FALSE(Stored("a.txt"));

    ui.Log.clear();
    ui.Answer("", PasswordStep::Skip);
    EXPECT_EQ(cryptor.Process(Job("b.txt", false)).Outcome, FileOutcome::NotDone);
    EXPECT_EQ(ui.Log, (std::vector<std::string>{"settled", "work -11", "stored refused", "prompt"}));
    EXPECT_TRUE(pwtest::ReadBytes(dir.Path("b.txt.cry")).size() > plain.size());
    EXPECT_TRUE(Stored("b.txt"));
}

// Encryption with the password to be stored: a database that cannot take it ends the run before the
// plain file is touched; one that can gets it once the container is in place.
TEST_F(FileCryptorTest, TheDatabaseIsReadyBeforeThePlainFileIsTouched)
{
    WriteBytes(dir.Path("a.txt"), plain);
    WriteBytes(dir.Path("file"), Bytes{'f'});
    table.Master.Dir = dir.Path("file/xwords.001");
    passwordUi.ExpectDialog({"master-pass"});
    passwordUi.ExpectDatabaseError();
    ui.StoreWanted = true;
    ui.Answer("file password");
    EXPECT_EQ(cryptor.Process(Job("a.txt", true)).Outcome, FileOutcome::EndRun);
    EXPECT_EQ(ui.Log, (std::vector<std::string>{"prompt", "not storable"}));
    EXPECT_EQ(ReadBytes(dir.Path("a.txt")), plain);
    EXPECT_EQ(GetFileKind(dir.Path("a.txt.cry")), FileKind::Missing);

    ui.Log.clear();
    table.Master.Dir = dir.Path("xwords.001");
    ui.Answer("file password");
    EXPECT_EQ(cryptor.Process(Job("a.txt", true)).Outcome, FileOutcome::Done);
    EXPECT_EQ(ui.Log, (std::vector<std::string>{"prompt", "settled", "work 0", "removal 0", "finished"}));
    EXPECT_TRUE(Stored("a.txt"));
}

// What a front end without questions decides up front costs the user no password prompt, and neither
// does a file that could never be encrypted: one too large for the format, or one whose name is too
// long to add ".cry" to in its folder. A refused file keeps the permissions it had.
TEST_F(FileCryptorTest, RefusalsComeBeforeThePromptAndLeaveTheSourceAsItWas)
{
    WriteBytes(dir.Path("a.txt"), plain);
    WriteBytes(dir.Path("a.txt.cry"), Bytes{'c'});
    cryptor.Overwrite = OverwritePolicy::Refuse;
    EXPECT_EQ(cryptor.Process(Job("a.txt", true)).Outcome, FileOutcome::NotDone);
    EXPECT_EQ(ui.Log, (std::vector<std::string>{"target refused"}));
    EXPECT_EQ(cryptor.Process(Job("missing", true)).Outcome, FileOutcome::NotDone);
    EXPECT_EQ(ui.Log.back(), "missing");

    const std::string longName(static_cast<std::size_t>(testplatform::NameMax(dir.Path(""))), 'L');
    WriteBytes(dir.Path(longName), plain);
    // Sparse where the file system allows: 2 GiB, one byte more than the format can describe.
    WriteBytes(dir.Path("large"), plain);
    std::filesystem::resize_file(testplatform::FsPath(dir.Path("large")), kMaxPlainSize + 1);
    const struct
    {
        std::string name;
        int code;
    } refused[] = {{longName, kResultNameTooLong}, {"large", kResultTooLarge}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.code);
        ui.Log.clear();
#if defined(_WIN32)
        ASSERT_TRUE(testplatform::MakeReadOnly(dir.Path(c.name)));
#else
        ASSERT_EQ(::chmod(dir.Path(c.name).c_str(), 0444), 0);
#endif
        const FileResult result = cryptor.Process(Job(c.name, true));
        EXPECT_EQ(result.Outcome, FileOutcome::NotDone);
        EXPECT_EQ(ui.Log, (std::vector<std::string>{"error " + std::to_string(c.code)}));
#if defined(_WIN32)
        EXPECT_TRUE(testplatform::IsReadOnlyFile(dir.Path(c.name)));
#else
        struct stat st;
        ASSERT_EQ(::stat(dir.Path(c.name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0444u);
#endif
    }
    EXPECT_EQ(GetFileKind(dir.Path("large.cry")), FileKind::Missing);
    for (const auto& c : refused) {
        // Writable again, so that Windows lets the folder be removed.
        std::filesystem::permissions(testplatform::FsPath(dir.Path(c.name)), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
        std::filesystem::remove(testplatform::FsPath(dir.Path(c.name)));
    }
}

// --keep: the container is made, the source stays with its own permissions.
TEST_F(FileCryptorTest, AKeptSourceKeepsItsPermissions)
{
    WriteBytes(dir.Path("a.txt"), plain);
#if defined(_WIN32)
    ASSERT_TRUE(testplatform::MakeReadOnly(dir.Path("a.txt")));
#else
    ASSERT_EQ(::chmod(dir.Path("a.txt").c_str(), 0440), 0);
#endif
    cryptor.KeepSource = true;
    ui.Answer("file password");
    EXPECT_EQ(cryptor.Process(Job("a.txt", true)).Outcome, FileOutcome::Done);
    EXPECT_EQ(ui.Log, (std::vector<std::string>{"prompt", "settled", "work 0", "finished, kept"}));
#if defined(_WIN32)
    EXPECT_TRUE(testplatform::IsReadOnlyFile(dir.Path("a.txt")));
#else
    struct stat st;
    ASSERT_EQ(::stat(dir.Path("a.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0440u);
#endif
    EXPECT_EQ(ReadBytes(dir.Path("a.txt")), plain);
}

} // namespace
