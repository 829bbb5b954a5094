// SPDX-License-Identifier: GPL-3.0-or-later
// What the file layer does on Windows that POSIX has no counterpart for: the file attributes,
// replacing a read-only target, sharing of the file being written, reparse points, hard links with
// the read-only attribute, and names beyond the old 260-character limit.
#if defined(_WIN32)

#include "engine/ResultCodes.h"
#include "engine/container/TKV_Pwd.h"
#include "engine/fs/FileSystem.h"
#include "engine/fs/SourceFile.h"
#include "engine/fs/TestSeams.h"
#include "engine/fs/WinText.h"
#include "engine/fs/Wipe.h"

#include "tests/engine/FileTestSupport.h"

#include <gtest/gtest.h>

#include "engine/fs/WindowsHeader.h"

using namespace filetest;

namespace {

constexpr const char* kPassword = "c0rrect-h0rse";

DWORD AttributesOf(const std::string& path)
{
    return ::GetFileAttributesW(WidePath(path).c_str());
}

bool SetAttributes(const std::string& path, DWORD attributes)
{
    return ::SetFileAttributesW(WidePath(path).c_str(), attributes) != 0;
}

class WindowsFiles : public ::testing::Test
{
protected:
    void SetUp() override { pwd.SetPassword(kPassword); }
    TempDir dir{"windows"};
    TKV_Pwd pwd;
};

// Deleting and wiping take away read-only, hidden and system alike; Windows itself refuses to delete
// a read-only file.
TEST_F(WindowsFiles, WipeRemovesFilesWithAnyAttributes)
{
    const struct
    {
        const char* name;
        DWORD attributes;
    } cases[] = {
        {"readonly", FILE_ATTRIBUTE_READONLY},
        {"hidden", FILE_ATTRIBUTE_HIDDEN},
        {"system", FILE_ATTRIBUTE_SYSTEM},
        {"all three", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir / c.name, Pattern(3000, 1));
        ASSERT_TRUE(SetAttributes(dir / c.name, c.attributes));
        ASSERT_EQ(AttributesOf(dir / c.name) & c.attributes, c.attributes);
        EXPECT_EQ(WipeFile(dir / c.name), kResultOk);
        EXPECT_TRUE(dir.List().empty());
    }
}

// The container has the source's attributes (read-only, hidden, system, archive), given through its
// handle before it has its name; the source keeps its own until it is wiped through its handle.
TEST_F(WindowsFiles, TheContainerHasTheSourcesAttributesWhenItGetsItsName)
{
    constexpr DWORD kReadOnlyHidden = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
    const std::string path = dir / "f";
    WriteBytes(path, Pattern(10, 2));
    ASSERT_TRUE(SetAttributes(path, kReadOnlyHidden));
    DWORD named = 0;
    testseams::OnPause = [&](FilePause point) {
        if (point == FilePause::OutputNamed) named = AttributesOf(dir / "f.cry");
    };
    const int result = pwd.EncryptFile(path, 1);
    testseams::OnPause = nullptr;
    ASSERT_EQ(result, kResultOk);
    EXPECT_EQ(named & kReadOnlyHidden, kReadOnlyHidden);
    EXPECT_EQ(AttributesOf(dir / "f.cry") & kReadOnlyHidden, kReadOnlyHidden);
    EXPECT_EQ(AttributesOf(path) & kReadOnlyHidden, kReadOnlyHidden) << "the source keeps its own";
    EXPECT_EQ(pwd.CheckSourceUnchanged(), kResultOk);
    EXPECT_EQ(pwd.RemoveSource(true), kResultOk);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"f.cry"});
    ASSERT_TRUE(SetAttributes(dir / "f.cry", FILE_ATTRIBUTE_NORMAL));
}

// A target the user agreed to replace is replaced also when it is read-only (MoveFileExW alone would
// refuse on Windows; wine replaces it anyway, so there only the rest of this test has teeth); one that
// was not agreed to stays, read-only or not.
TEST_F(WindowsFiles, ReplacingAnExistingTarget)
{
    const Bytes plain = Pattern(25000, 3);
    for (const DWORD targetAttributes : {DWORD{FILE_ATTRIBUTE_NORMAL}, DWORD{FILE_ATTRIBUTE_READONLY}}) {
        SCOPED_TRACE(targetAttributes);
        WriteBytes(dir / "a", plain);
        WriteBytes(dir / "a.cry", {'o', 'l', 'd'});
        ASSERT_TRUE(SetAttributes(dir / "a.cry", targetAttributes));

        EXPECT_EQ(pwd.EncryptFile(dir / "a", 1, false), kResultTargetAppeared);
        EXPECT_EQ(ReadBytes(dir / "a.cry"), (Bytes{'o', 'l', 'd'}));
        EXPECT_EQ(dir.List(), (std::vector<std::string>{"a", "a.cry"})) << "no temporary file stays";

        ASSERT_EQ(pwd.EncryptFile(dir / "a", 1, true), kResultOk);
        EXPECT_EQ(ReadBytes(dir / "a.cry").size(), 35u + 25000u + 8u - 25000u % 8u);
        EXPECT_EQ(AttributesOf(dir / "a.cry") & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), 0u)
            << "the new container has the attributes of a new file";
        std::filesystem::remove(FsPath(dir / "a"));
        ASSERT_EQ(pwd.DecryptFile(dir / "a.cry", false), kResultOk);
        EXPECT_EQ(ReadBytes(dir / "a"), plain);
        ASSERT_TRUE(SetAttributes(dir / "a.cry", FILE_ATTRIBUTE_NORMAL));
        std::filesystem::remove(FsPath(dir / "a"));
        std::filesystem::remove(FsPath(dir / "a.cry"));
    }
}

// A read-only container gives a read-only plain file, as its permissions do on POSIX.
TEST_F(WindowsFiles, DecryptedFileTakesTheContainersReadOnlyAttribute)
{
    const Bytes plain = Pattern(5000, 4);
    WriteBytes(dir / "r", plain);
    ASSERT_EQ(pwd.EncryptFile(dir / "r", 1), kResultOk);
    std::filesystem::remove(FsPath(dir / "r"));
    ASSERT_TRUE(SetAttributes(dir / "r.cry", FILE_ATTRIBUTE_READONLY));
    ASSERT_EQ(pwd.DecryptFile(dir / "r.cry"), kResultOk);
    EXPECT_EQ(ReadBytes(dir / "r"), plain);
    EXPECT_NE(AttributesOf(dir / "r") & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(AttributesOf(dir / "r") & FILE_ATTRIBUTE_HIDDEN, 0u) << "the temporary name's hidden attribute went";
    SetAttributes(dir / "r", FILE_ATTRIBUTE_NORMAL);
    SetAttributes(dir / "r.cry", FILE_ATTRIBUTE_NORMAL);
}

// While plain data is written no other program may open its file for reading or writing.
TEST_F(WindowsFiles, PlainOutputIsSharedWithNobodyWhileWritten)
{
    const Bytes plain = Pattern(4 * 10240, 5);
    WriteBytes(dir / "d", plain);
    ASSERT_EQ(pwd.EncryptFile(dir / "d", 1), kResultOk);
    std::filesystem::remove(FsPath(dir / "d"));
    int looked = 0;
    pwd.ProcessMessages = [&] {
        for (const std::string& name : dir.List()) {
            if (name == "d.cry") continue;
            ++looked;
            for (const DWORD access : {DWORD{GENERIC_READ}, DWORD{GENERIC_WRITE}}) {
                HANDLE other = ::CreateFileW(WidePath(dir / name).c_str(), access,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, 0, nullptr);
                EXPECT_EQ(other, INVALID_HANDLE_VALUE) << name << " could be opened";
                if (other != INVALID_HANDLE_VALUE)
                    ::CloseHandle(other);
                else
                    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
            }
        }
    };
    ASSERT_EQ(pwd.DecryptFile(dir / "d.cry"), kResultOk);
    EXPECT_GE(looked, 4) << "the output being written was not found";
    EXPECT_EQ(ReadBytes(dir / "d"), plain);
}

// A file with another name (a hard link) loses only this name; its read-only attribute, which all
// its names share, is back afterwards.
TEST_F(WindowsFiles, ReadOnlyFileWithAnotherName)
{
    const Bytes doc = Pattern(3000, 6);
    WriteBytes(dir / "doc", doc);
    if (!::CreateHardLinkW(WidePath(dir / "other").c_str(), WidePath(dir / "doc").c_str(), nullptr))
        GTEST_SKIP() << "this file system makes no hard links (error " << ::GetLastError() << ")";
    ASSERT_TRUE(SetAttributes(dir / "doc", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(WipeFile(dir / "doc"), kResultRemovedNotWiped);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"other"});
    EXPECT_EQ(ReadBytes(dir / "other"), doc);
    EXPECT_NE(AttributesOf(dir / "other") & FILE_ATTRIBUTE_READONLY, 0u);
    SetAttributes(dir / "other", FILE_ATTRIBUTE_NORMAL);
}

// Symbolic links and junctions are reparse points: never encrypted, decrypted or wiped through.
TEST_F(WindowsFiles, ReparsePointsAreRefused)
{
    const Bytes target = Pattern(100, 7);
    WriteBytes(dir / "target", target);
    const bool made = ::CreateSymbolicLinkW(WidePath(dir / "link").c_str(), L"target",
                                            SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0;
    const DWORD attributes = AttributesOf(dir / "link");
    if (!made || attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        GTEST_SKIP() << "this system made no symbolic link (wine 8 reports success and makes none; Windows "
                        "needs developer mode or the right to create them)";
    EXPECT_EQ(GetFileKind(dir / "link"), FileKind::Other);
    EXPECT_EQ(pwd.EncryptFile(dir / "link", 1), kResultNotRegularFile);
    EXPECT_EQ(WipeFile(dir / "link"), -2);
    SourceFile source;
    EXPECT_FALSE(source.Open(dir / "link"));
    EXPECT_TRUE(source.NotRegular());
    EXPECT_EQ(ReadBytes(dir / "target"), target);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"link", "target"}));
}

// Devices are no files: NUL and CON are refused, never opened for encryption.
TEST_F(WindowsFiles, DeviceNamesAreRefused)
{
    for (const char* device : {"NUL", "CON"}) {
        SCOPED_TRACE(device);
        SourceFile source;
        EXPECT_FALSE(source.Open(device));
        EXPECT_EQ(WipeFile(device), -2);
    }
}

// Paths longer than the old 260-character limit work in every step.
TEST_F(WindowsFiles, PathsBeyondTheOldLimit)
{
    std::string deep = dir.path();
    while (deep.size() < 300) {
        deep += "\\" + std::string(60, 'd');
        ASSERT_TRUE(std::filesystem::create_directory(FsPath(deep)));
    }
    const std::string path = deep + "\\plain.txt";
    const Bytes plain = Pattern(12000, 8);
    WriteBytes(path, plain);
    ASSERT_EQ(pwd.EncryptFile(path, 4), kResultOk);
    EXPECT_EQ(WipeFile(path), kResultOk);
    ASSERT_EQ(pwd.DecryptFile(path + ".cry"), kResultOk);
    EXPECT_EQ(ReadBytes(path), plain);
    EXPECT_EQ(GetFileKind(path), FileKind::Regular);
    EXPECT_EQ(GetFileSize(path), 12000);
}

TEST(WindowsPaths, DirectoryOfAndJoinPath)
{
    const struct
    {
        const char* path;
        const char* directory;
    } cases[] = {
        {"C:\\docs\\a.txt", "C:\\docs"},
        {"C:\\a.txt", "C:\\"},
        {"C:/docs/a.txt", "C:/docs"},
        {"\\a.txt", "\\"},
        {"a.txt", ""},
        {"C:a.txt", "C:"},
        {"\\\\server\\share\\f", "\\\\server\\share"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DirectoryOf(c.path), c.directory) << c.path;
    EXPECT_EQ(JoinPath("C:\\", "a.txt"), "C:\\a.txt");
    EXPECT_EQ(JoinPath("C:\\docs", "a.txt"), "C:\\docs\\a.txt");
    EXPECT_EQ(JoinPath("C:", "a.txt"), "C:a.txt");
    EXPECT_EQ(JoinPath("", "a.txt"), "a.txt");
}

} // namespace

#endif
