// SPDX-License-Identifier: GPL-3.0-or-later
// kelvane-cli encrypt and decrypt of named files, each beside itself.
#include "tests/cli/CliTestSupport.h"

#include <gtest/gtest.h>

using namespace filetest;
using namespace clitest;

TEST_F(Cli, EncryptAndDecryptWithPasswordFile)
{
    const Bytes a = Pattern(12345, 1), b = Pattern(0, 2);
    WriteBytes(work / "a.txt", a);
    WriteBytes(work / "b.bin", b);
    const std::string pw = PasswordFile("correct horse");

    Outcome o = Run({"encrypt", "--password-file", pw, work / "a.txt", work / "b.bin"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(work.List(), (std::vector<std::string>{"a.txt.cry", "b.bin.cry"})) << "plain files wiped, no tilde left";
    EXPECT_EQ(MagicOf(work / "a.txt.cry"), "KV98") << "IDEA is the default";

    o = Run({"decrypt", "--password-file=" + pw, work / "a.txt.cry", work / "b.bin.cry"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(work.List(), (std::vector<std::string>{"a.txt", "b.bin"}));
    EXPECT_EQ(ReadBytes(work / "a.txt"), a);
    EXPECT_EQ(ReadBytes(work / "b.bin"), b);
}

TEST_F(Cli, PasswordFromStandardInputAndKeep)
{
    const Bytes a = Pattern(4000, 3);
    WriteBytes(work / "a", a);
    // Only the first line counts, and a Windows line end is not part of the password.
    Outcome o = Run({"encrypt", "--keep", "--password-file", "-", "--method", "3xdes", work / "a"},
                    "stdin pass 1\r\nsecond line\n");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(work.List(), (std::vector<std::string>{"a", "a.cry"}));
    EXPECT_EQ(ReadBytes(work / "a"), a);
    EXPECT_EQ(MagicOf(work / "a.cry"), "KV9C");

    // The engine, given the same text, opens the container.
    std::filesystem::rename(work / "a", io / "a.original");
    TKV_Pwd pwd;
    pwd.SetPassword("stdin pass 1");
    ASSERT_EQ(pwd.DecryptFile(work / "a.cry"), 0);
    EXPECT_EQ(ReadBytes(work / "a"), a);
    std::filesystem::remove(work / "a");

    o = Run({"decrypt", "--password-file", "-", "--keep", work / "a.cry"}, "stdin pass 1\n");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(work.List(), (std::vector<std::string>{"a", "a.cry"}));
    EXPECT_EQ(ReadBytes(work / "a"), a);
}

TEST_F(Cli, PasswordTextBecomesWindows1252Bytes)
{
    WriteBytes(work / "u", Pattern(100, 4));
    const std::string text = "p\xC3\xA4ssw\xC3\xB6rt"; // 8 characters, 10 UTF-8 bytes: fits DES
    Outcome o = Run({"encrypt", "--method", "des", "--keep", "--password-file", PasswordFile(text), work / "u"});
    ASSERT_EQ(o.status, 0) << o.err;
    // A legacy holder of the same password has the Windows-1252 bytes, scrambled.
    SecretBytes legacy = {'p', 0xE4, 's', 's', 'w', 0xF6, 'r', 't'};
    for (auto& c : legacy)
        c = static_cast<std::uint8_t>(c ^ 0x6E);
    TKV_Pwd pwd;
    pwd.SetScrambledPassword(legacy);
    std::filesystem::remove(work / "u");
    EXPECT_EQ(pwd.DecryptFile(work / "u.cry"), 0);
    EXPECT_EQ(ReadBytes(work / "u"), Pattern(100, 4));
}

TEST_F(Cli, MethodNames)
{
    const struct
    {
        std::string option;
        const char* magic;
    } cases[] = {{"idea", "KV98"}, {"des", "KV9B"}, {"3xdes", "KV9C"}, {"DES", "KV9B"}, {"0", "KV97"},
                 {"1", "KV98"},    {"2", "KV9A"},   {"3", "KV9B"},     {"4", "KV9C"}};
    const std::string pw = PasswordFile("sixsix");
    for (const auto& c : cases) {
        WriteBytes(work / "m", Pattern(50, 5));
        const Outcome o = Run({"encrypt", "--method=" + c.option, "--password-file", pw, work / "m"});
        EXPECT_EQ(o.status, 0) << c.option << ": " << o.err;
        EXPECT_EQ(MagicOf(work / "m.cry"), c.magic) << c.option;
        std::filesystem::remove(work / "m.cry");
    }
}

TEST_F(Cli, ExistingTargetNeedsForceAndTheOtherFilesGoOn)
{
    const Bytes a = Pattern(300, 6), b = Pattern(301, 7), old = {'o', 'l', 'd'};
    WriteBytes(work / "a", a);
    WriteBytes(work / "a.cry", old);
    WriteBytes(work / "b", b);
    const std::string pw = PasswordFile("secret12");

    Outcome o = Run({"encrypt", "--password-file", pw, work / "a", work / "b"});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(Contains(o.err, work / "a.cry")) << o.err;
    EXPECT_TRUE(Contains(o.err, "--force")) << o.err;
    EXPECT_EQ(ReadBytes(work / "a.cry"), old);
    EXPECT_EQ(ReadBytes(work / "a"), a);
    EXPECT_EQ(work.List(), (std::vector<std::string>{"a", "a.cry", "b.cry"}));

    o = Run({"encrypt", "--force", "--password-file", pw, work / "a"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(work.List(), (std::vector<std::string>{"a.cry", "b.cry"}));
    EXPECT_EQ(MagicOf(work / "a.cry"), "KV98");

    // The same rule when decrypting.
    WriteBytes(work / "a", old);
    o = Run({"decrypt", "--password-file", pw, work / "a.cry", work / "b.cry"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(ReadBytes(work / "a"), old);
    EXPECT_EQ(work.List(), (std::vector<std::string>{"a", "a.cry", "b"}));
    EXPECT_EQ(ReadBytes(work / "b"), b);
    o = Run({"decrypt", "--force", "--password-file", pw, work / "a.cry"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(ReadBytes(work / "a"), a);
    EXPECT_EQ(work.List(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(Cli, WrongPasswordIsReportedAndTheRestGoesOn)
{
    const Bytes x = Pattern(200, 8), y = Pattern(201, 9);
    MakeContainer(work / "x", x, 1, "first password");
    MakeContainer(work / "y", y, 1, "other password");
    const Outcome o =
        Run({"decrypt", "--password-file", PasswordFile("other password"), work / "x.cry", work / "y.cry"});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(Contains(o.err, "Invalid password for the file " + (work / "x.cry") + " !")) << o.err;
    EXPECT_EQ(work.List(), (std::vector<std::string>{"x.cry", "y"}));
    EXPECT_EQ(ReadBytes(work / "y"), y);
}

TEST_F(Cli, EngineFailuresUseTheMessageTexts)
{
    WriteBytes(work / "ok", Pattern(10, 10));
    Bytes notContainer(64, 'z');
    WriteBytes(work / "junk.cry", notContainer);
    const std::string pw = PasswordFile("secret12");
    Outcome o = Run({"encrypt", "--password-file", pw, work / "missing", work / "ok"});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(Contains(o.err, "kelvane-cli: " + (work / "missing") + ": cannot open: No such file or directory"))
        << o.err;
    EXPECT_TRUE(Exists(work / "ok.cry"));
    o = Run({"decrypt", "--password-file", pw, work / "junk.cry"});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(Contains(o.err, "Cannot identify file " + (work / "junk.cry") + " as a valid crypted file.")) << o.err;
    EXPECT_EQ(ReadBytes(work / "junk.cry"), notContainer);
    // A target that cannot be created is named, with the reason.
    std::filesystem::create_directory(work / "taken");
    MakeContainer(work / "plain", Pattern(10, 11), 1, "secret12");
    std::filesystem::rename(work / "plain.cry", work / "taken.cry");
    o = Run({"decrypt", "--force", "--password-file", pw, work / "taken.cry"});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(Contains(o.err, "kelvane-cli: " + (work / "taken") + ": cannot create: Is a directory")) << o.err;
    EXPECT_TRUE(Exists(work / "taken.cry"));
}

TEST_F(Cli, DamagedDataIsNotAWrongPassword)
{
    const std::string pw = PasswordFile("secret12");
    MakeContainer(work / "d", Pattern(5000, 11), 1, "secret12");
    Bytes damaged = ReadBytes(work / "d.cry");
    damaged[2000] ^= 0x08;
    WriteBytes(work / "d.cry", damaged);
    const Outcome o = Run({"decrypt", "--password-file", pw, work / "d.cry"});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(Contains(o.err, "File " + (work / "d.cry") + " is damaged")) << o.err;
    EXPECT_FALSE(Contains(o.err, "Invalid password")) << o.err;
    EXPECT_EQ(ReadBytes(work / "d.cry"), damaged);
    EXPECT_FALSE(Exists(work / "d"));
}

TEST_F(Cli, OverlongNameIsRefusedBeforeTheWork)
{
    const std::string pw = PasswordFile("secret12");
    const std::string longName(static_cast<std::size_t>(testplatform::NameMax(work.path())), 'L');
    const Bytes plain = Pattern(30000, 12);
    WriteBytes(work / longName, plain);
    const Outcome o = Run({"encrypt", "--password-file", pw, work / longName});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(Contains(o.err, "The name of " + (work / longName) + " is too long to add \".cry\"")) << o.err;
    EXPECT_EQ(ReadBytes(work / longName), plain);
    EXPECT_EQ(work.List(), std::vector<std::string>{longName});
}

TEST_F(Cli, DecryptWantsANameEndingInCry)
{
    const Bytes plain = Pattern(99, 13);
    WriteBytes(work / "plain.txt", plain);
    Outcome o = Run({"decrypt", "--password-file", PasswordFile("secret12"), work / "plain.txt"});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(Contains(o.err, ".cry")) << o.err;
    EXPECT_EQ(ReadBytes(work / "plain.txt"), plain);

    // Any letter case.
    MakeContainer(work / "UP", plain, 3, "secret12");
    std::filesystem::rename(work / "UP.cry", work / "UP.CrY");
    o = Run({"decrypt", "--password-file", PasswordFile("secret12"), work / "UP.CrY"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(ReadBytes(work / "UP"), plain);
    EXPECT_FALSE(Exists(work / "UP.CrY"));
}

// The most counts key bytes: a Greek or Cyrillic letter is two of them, a Latin-1 letter one. The
// least counts characters.
TEST_F(Cli, PasswordLengthRules)
{
    const auto times = [](const std::string& unit, int n) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += unit;
        return text;
    };
    const std::string alpha = "\xCE\xB1", de = "\xD0\xB4", ae = "\xC3\xA4"; // α, д, ä
    const struct
    {
        const char* method;
        std::string password;
        bool accepted;
    } cases[] = {
        {"des", "abcde", false},
        {"idea", "abcde", false},
        {"des", "abcdef", true},
        {"des", "abcdefgh", true},
        {"des", times(ae, 8), true},
        {"des", times(ae, 9), false},
        {"des", "abcdefghi", false},
        {"0", "abcdefghi", false},
        {"2", "abcdefghi", false},
        {"des", times(alpha, 4), false},
        {"des", times(alpha, 4) + "12", false},
        {"des", times(alpha, 8), false},
        {"des", times(de, 6), false},
        {"des", times(alpha, 3) + "12", false},
        {"idea", "abcdefghi", true},
        {"idea", std::string(16, 'p'), true},
        {"idea", std::string(17, 'p'), false},
        {"idea", times(ae, 16), true},
        {"idea", times(ae, 17), false},
        {"idea", times(alpha, 8), true},
        {"idea", times(alpha, 9), false},
        {"idea", times(de, 7) + "12", true},
        {"idea", times(de, 7) + "123", false},
        {"3xdes", std::string(24, 'q'), true},
        {"3xdes", std::string(25, 'q'), false},
        {"3xdes", times(alpha, 12), true},
        {"3xdes", times(alpha, 12) + "x", false},
        {"3xdes", times(de, 13), false},
    };
    const Bytes plain = Pattern(40, 14);
    WriteBytes(work / "f", plain);
    for (const auto& c : cases) {
        const std::string label = std::string(c.method) + " '" + c.password + "'";
        const Outcome o =
            Run({"encrypt", "--keep", "--method", c.method, "--password-file", PasswordFile(c.password), work / "f"});
        if (c.accepted) {
            EXPECT_EQ(o.status, 0) << label << o.err;
            EXPECT_TRUE(Exists(work / "f.cry")) << label;
        } else {
            EXPECT_NE(o.status, 0) << label;
            EXPECT_TRUE(Contains(o.err, "characters in password")) << label << o.err;
            // A password too long is told with the limit of its method.
            const std::string method = c.method;
            const std::string limit = method == "idea"    ? "At most 16 bytes for IDEA"
                                      : method == "3xdes" ? "At most 24 bytes for 3xDES"
                                                          : "At most 8 bytes for DES";
            if (Contains(o.err, "Too many")) {
                EXPECT_TRUE(Contains(o.err, limit)) << label << o.err;
            }
            EXPECT_FALSE(Exists(work / "f.cry")) << label;
        }
        EXPECT_EQ(ReadBytes(work / "f"), plain) << label;
        std::filesystem::remove(work / "f.cry");
    }
    // Decryption accepts up to 24 key bytes whatever the file's method.
    for (const std::string& password : {std::string(24, 'q'), times(alpha, 12)}) {
        MakeContainer(work / "t", plain, 4, password);
        Outcome o = Run({"decrypt", "--keep", "--password-file", PasswordFile(password + "x"), work / "t.cry"});
        EXPECT_NE(o.status, 0);
        EXPECT_TRUE(Contains(o.err, "Too many characters in password. At most 24 bytes, the longest key of any method"))
            << o.err;
        EXPECT_FALSE(Exists(work / "t"));
        o = Run({"decrypt", "--keep", "--password-file", PasswordFile(password), work / "t.cry"});
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(ReadBytes(work / "t"), plain);
        std::filesystem::remove(work / "t");
        std::filesystem::remove(work / "t.cry");
    }
}

TEST_F(Cli, WithoutPasswordFileOrTerminalNothingHappens)
{
    const Bytes plain = Pattern(10, 15);
    WriteBytes(work / "f", plain);
    const Outcome o = Run({"encrypt", work / "f"});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(Contains(o.err, "--password-file")) << o.err;
    EXPECT_EQ(work.List(), std::vector<std::string>{"f"});
}

// A file that is not there, is no regular file, is too large for the format or has a name too long to
// add ".cry" to, is refused before a password is asked for it.
TEST_F(Cli, AnUnusableSourceIsRefusedBeforeThePassword)
{
    const std::string longName(static_cast<std::size_t>(testplatform::NameMax(work.path())), 'L');
    WriteBytes(work / longName, Pattern(10, 13));
    WriteBytes(work / "large", Pattern(10, 14));
    std::filesystem::resize_file(FsPath(work / "large"), 2147483648LL);
    const struct
    {
        std::string name;
        std::string told; // "" when the name alone is enough
    } cases[] = {
        {"missing", ""},
#if !defined(_WIN32) // no symbolic link to make there; reparse points: WindowsFiles tests
        {"link", ""},
#endif
        {longName, " is too long to add \".cry\""},
        {"large", " is too large. Files of 2 GB (2147483648 bytes) or more cannot be encrypted."},
    };
#if !defined(_WIN32)
    ASSERT_EQ(::symlink("elsewhere", (work / "link").c_str()), 0);
#endif
    for (const auto& c : cases) {
        const Outcome o = Run({"encrypt", work / c.name});
        EXPECT_EQ(o.status, 1) << c.name;
        EXPECT_FALSE(Contains(o.err, "--password-file")) << c.name << ": " << o.err;
        EXPECT_TRUE(Contains(o.err, (work / c.name) + c.told)) << o.err;
    }
    EXPECT_FALSE(Exists(work / "large.cry"));
    std::filesystem::remove(FsPath(work / "large"));
}

// ---- Whole directory trees

TEST_F(Cli, AFileSizeLimitIsAWriteFailure)
{
#if defined(_WIN32)
    KELVANE_POSIX_ONLY("RLIMIT_FSIZE");
#else
    const Bytes plain = Pattern(200000, 41);
    WriteBytes(work / "big", plain);
    const Outcome o =
        Finish(io, Start(io, {"encrypt", "--password-file", PasswordFile("secret12"), work / "big"}, "", "", 50000));
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_TRUE(Contains(o.err, work / "big")) << o.err;
    EXPECT_EQ(ReadBytes(work / "big"), plain);
    EXPECT_EQ(work.List(), std::vector<std::string>{"big"});
#endif
}

#if defined(_WIN32)
// A tree on Windows, with names outside ASCII that reach the program through its UTF-16 command line:
// encrypted and decrypted back byte for byte, with the summary's counts.
TEST_F(Cli, WindowsRecursiveRoundTripWithNamesOutsideAscii)
{
    const std::string root = work / "tree";
    const std::vector<std::string> names = {"a.txt",  "With Space.txt", "\xC3\xBCn\xC3\xAF.txt",
                                            "Sub\\x", "Sub\\deeper\\z", "\xE6\x97\xA5\xE6\x9C\xAC\\y"};
    for (const std::string sub : {"", "\\Sub", "\\Sub\\deeper", "\\empty", "\\\xE6\x97\xA5\xE6\x9C\xAC"})
        std::filesystem::create_directory(FsPath(root + sub));
    long long bytes = 0;
    unsigned seed = 200;
    for (const std::string& name : names) {
        const Bytes content = Pattern(1000 + 7 * seed, seed);
        ++seed;
        WriteBytes(root + "\\" + name, content);
        bytes += static_cast<long long>(content.size());
    }
    const std::string password = PasswordFile("tree-secret");
    const Outcome enc = Run({"encrypt", "-r", "--password-file", password, root});
    EXPECT_EQ(enc.status, 0) << enc.err;
    EXPECT_TRUE(Contains(enc.out, "6 files encrypted, 0 failed, 0 skipped, " + std::to_string(bytes) + " bytes, "))
        << enc.out;
    for (const std::string& name : names) {
        EXPECT_FALSE(Exists(root + "\\" + name)) << name;
        EXPECT_EQ(MagicOf(root + "\\" + name + ".cry").size(), 4u) << name;
    }
    const Outcome dec = Run({"decrypt", "-r", "--password-file", password, root});
    EXPECT_EQ(dec.status, 0) << dec.err;
    EXPECT_TRUE(Contains(dec.out, "6 files decrypted, 0 failed, 0 skipped, ")) << dec.out;
    seed = 200;
    for (const std::string& name : names) {
        EXPECT_TRUE(ReadBytes(root + "\\" + name) == Pattern(1000 + 7 * seed, seed)) << name;
        ++seed;
        EXPECT_FALSE(Exists(root + "\\" + name + ".cry")) << name;
    }
}

// A read-only plain file is encrypted and wiped; its container keeps the read-only attribute, and so
// does the plain file it gives back.
TEST_F(Cli, WindowsReadOnlyFileRoundTrip)
{
    const Bytes plain = Pattern(30000, 210);
    WriteBytes(work / "ro.txt", plain);
    ASSERT_TRUE(testplatform::MakeReadOnly(work / "ro.txt"));
    const std::string password = PasswordFile("secret12");
    Outcome o = Run({"encrypt", "--password-file", password, work / "ro.txt"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(work.List(), std::vector<std::string>{"ro.txt.cry"});
    EXPECT_TRUE(testplatform::IsReadOnlyFile(work / "ro.txt.cry"));
    o = Run({"decrypt", "--password-file", password, work / "ro.txt.cry"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(work.List(), std::vector<std::string>{"ro.txt"});
    EXPECT_EQ(ReadBytes(work / "ro.txt"), plain);
    EXPECT_TRUE(testplatform::IsReadOnlyFile(work / "ro.txt"));
    ::SetFileAttributesW(WidePath(work / "ro.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}
#endif
