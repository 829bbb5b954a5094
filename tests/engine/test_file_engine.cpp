// SPDX-License-Identifier: GPL-3.0-or-later
// EncryptFile / DecryptFile of TKV_Pwd on real files: the container layout checked against the
// primitives, every result code reached by a real fault, and what survives a failure.
#include "engine/ResultCodes.h"
#include "engine/cipher/des/Des.h"
#include "engine/cipher/idea/Idea.h"
#include "engine/container/Checksum.h"
#include "engine/container/Container.h"
#include "engine/container/TKV_Pwd.h"
#include "engine/fs/TestSeams.h"

#include "tests/engine/FileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using namespace filetest;

constexpr const char* kPassword = "Tr0ub4dor&3x"; // 12 characters: clipped for DES and IDEA
constexpr long long kChunk = 10240;

std::uint32_t Le32(const Bytes& b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

void PutLe32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

long long PaddedLength(long long s)
{
    return s + 8 - s % 8;
}

int HeaderLength(int method)
{
    return method == 0 || method == 2 ? 14 : 35;
}

const char* Magic(int method)
{
    static const char* const magics[] = {"KV97", "KV98", "KV9A", "KV9B", "KV9C"};
    return magics[method];
}

// The key of a method made by hand from the typed password, independently of DeriveKey.
Bytes HandKey(int method, const std::string& typed)
{
    Bytes scrambled(typed.begin(), typed.end());
    for (auto& c : scrambled)
        c = static_cast<std::uint8_t>(c ^ 0x6E);
    if (method == 0 || method == 2 || method == 3) {
        Bytes key(8, 0);
        for (std::size_t i = 0; i < std::min<std::size_t>(8, typed.size()); ++i)
            key[i] = method == 3 ? scrambled[i] : static_cast<std::uint8_t>(typed[i]);
        return key;
    }
    const std::size_t length = method == 1 ? 16 : 24;
    const std::size_t a = std::min(length, scrambled.size());
    Bytes key(length);
    for (std::size_t i = 0; i < length; ++i)
        key[i] = static_cast<std::uint8_t>(scrambled[i % a] ^ ((4 * i + 0x4B) & 0xFF));
    return key;
}

std::uint16_t HandKeyCheck(int method, const std::string& typed)
{
    const Bytes key = HandKey(method, typed);
    return static_cast<std::uint16_t>(UpdateChecksum(0, key.data(), key.size()) & 0xFFFF);
}

// One block of the method's cipher, built from the table DES (also for the bit-serial methods, so
// the two implementations are checked against each other) and IDEA.
class HandCipher
{
public:
    HandCipher(int method, const Bytes& key) : method_(method)
    {
        if (method == 1) {
            IdeaExpandKey(key.data(), ideaEnc_);
            IdeaInvertKey(ideaEnc_, ideaDec_);
        } else if (method == 4) {
            for (int k = 0; k < 3; ++k) {
                DesMakeSchedule(enc_[k], key.data() + 8 * k, 0);
                DesMakeSchedule(dec_[k], key.data() + 8 * k, 1);
            }
        } else {
            DesMakeSchedule(enc_[0], key.data(), 0);
            DesMakeSchedule(dec_[0], key.data(), 1);
        }
    }
    void Encipher(std::uint8_t* b) const
    {
        if (method_ == 1) {
            IdeaBlock(b, b, ideaEnc_);
        } else if (method_ == 4) {
            DesBlock(enc_[0], b); // K1 encrypt
            DesBlock(dec_[1], b); // K2 decrypt
            DesBlock(enc_[2], b); // K3 encrypt
        } else {
            DesBlock(enc_[0], b);
        }
    }
    void Decipher(std::uint8_t* b) const
    {
        if (method_ == 1) {
            IdeaBlock(b, b, ideaDec_);
        } else if (method_ == 4) {
            DesBlock(dec_[2], b);
            DesBlock(enc_[1], b);
            DesBlock(dec_[0], b);
        } else {
            DesBlock(dec_[0], b);
        }
    }
    bool Chained() const { return method_ != 0; }

private:
    int method_;
    DesSchedule enc_[3]{}, dec_[3]{};
    IdeaKeySchedule ideaEnc_{}, ideaDec_{};
};

// Deciphers the whole blocks of `cipher` by hand (CBC from a zero chain where the method chains).
Bytes HandDecipher(int method, const std::string& typed, const std::uint8_t* cipher, std::size_t length)
{
    const HandCipher c(method, HandKey(method, typed));
    Bytes plain(cipher, cipher + length / 8 * 8);
    std::uint8_t chain[8] = {};
    for (std::size_t at = 0; at < plain.size(); at += 8) {
        std::uint8_t saved[8];
        std::memcpy(saved, &plain[at], 8);
        c.Decipher(&plain[at]);
        if (c.Chained()) {
            for (int i = 0; i < 8; ++i)
                plain[at + static_cast<std::size_t>(i)] ^= chain[i];
            std::memcpy(chain, saved, 8);
        }
    }
    return plain;
}

// Enciphers the first `blocks` whole blocks of `plain` by hand.
Bytes HandEncipher(int method, const std::string& typed, const Bytes& plain, std::size_t blocks)
{
    const HandCipher c(method, HandKey(method, typed));
    Bytes out(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(blocks * 8));
    std::uint8_t chain[8] = {};
    for (std::size_t at = 0; at < out.size(); at += 8) {
        if (c.Chained())
            for (int i = 0; i < 8; ++i)
                out[at + static_cast<std::size_t>(i)] ^= chain[i];
        c.Encipher(&out[at]);
        if (c.Chained()) std::memcpy(chain, &out[at], 8);
    }
    return out;
}

// Makes a valid container of `plain` in `dir` with the engine and returns its bytes; the plain file
// and the container are removed again so the directory is as before.
Bytes MakeContainer(const TempDir& dir, int method, const Bytes& plain, const std::string& password = kPassword)
{
    const std::string path = dir / "make.bin";
    WriteBytes(path, plain);
    TKV_Pwd pwd;
    pwd.SetPassword(password);
    const int result = pwd.EncryptFile(path, method);
    if (result != 0) throw std::runtime_error("encrypting failed: " + std::to_string(result));
    Bytes container = ReadBytes(path + ".cry");
    std::filesystem::remove(path);
    std::filesystem::remove(path + ".cry");
    return container;
}

#if !defined(_WIN32)
// Runs `body` in a forked child whose files may not grow past `limit` bytes; returns the child's
// exit status (the negated result code).
template <class Body>
int InChildWithFileLimit(rlim_t limit, Body body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN); // a write past the limit must fail with EFBIG, not kill
        const rlimit rl{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(100);
        ::_exit(-body());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}
#endif

// ---------------------------------------------------------------------------------------------
// Round trips with the layout checked field by field.

struct RoundTrip
{
    int method;
    long long size;
};

class FileEngineRoundTrip : public ::testing::TestWithParam<RoundTrip>
{
};

TEST_P(FileEngineRoundTrip, ContainerLayoutAndDecryption)
{
    const auto [method, size] = GetParam();
    TempDir dir;
    const std::string plainPath = dir / "report.doc";
    const Bytes plain = Pattern(static_cast<std::size_t>(size), static_cast<unsigned>(size * 7 + method));
    WriteBytes(plainPath, plain);

    TKV_Pwd pwd;
    pwd.SetPassword(kPassword);
    int calls = 0;
    pwd.ProcessMessages = [&] { ++calls; };
    ASSERT_EQ(pwd.EncryptFile(plainPath, method), 0);
    const long long d = PaddedLength(size);
    EXPECT_EQ(pwd.BlocksTotal, d / 8);
    EXPECT_EQ(pwd.BlocksDone, d / 8);
    EXPECT_EQ(calls, d / kChunk + 1);
    EXPECT_EQ(pwd.PwdLength, 12);
    EXPECT_EQ(ReadBytes(plainPath), plain); // the engine never touches the plain file
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"report.doc", "report.doc.cry"}));

    const Bytes c = ReadBytes(plainPath + ".cry");
    const std::size_t h = static_cast<std::size_t>(HeaderLength(method));
    ASSERT_EQ(static_cast<long long>(c.size()), static_cast<long long>(h) + d);
    EXPECT_EQ(std::string(c.begin(), c.begin() + 4), Magic(method));
    EXPECT_EQ(Le32(c, 4), static_cast<std::uint32_t>(size));
    EXPECT_EQ(Le32(c, 8), UpdateChecksum(0, plain.data(), plain.size()));
    EXPECT_EQ(c[12] | c[13] << 8, HandKeyCheck(method, kPassword));
    if (h == 35) {
        EXPECT_EQ(c[14], 0) << "the reserved byte is always written as 0";
    }

    const Bytes deciphered = HandDecipher(method, kPassword, c.data() + h, c.size() - h);
    ASSERT_EQ(static_cast<long long>(deciphered.size()), d);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), deciphered.begin())) << "hand decipherment differs";
    const std::size_t firstBlocks = std::min<std::size_t>(plain.size() / 8, 4);
    const Bytes enciphered = HandEncipher(method, kPassword, plain, firstBlocks);
    EXPECT_TRUE(std::equal(enciphered.begin(), enciphered.end(), c.begin() + static_cast<std::ptrdiff_t>(h)))
        << "hand encipherment of the first blocks differs";

    // Decrypt with a fresh object after the plain file is gone.
    std::filesystem::remove(plainPath);
    TKV_Pwd reader;
    reader.SetPassword(kPassword);
    int readerCalls = 0;
    reader.ProcessMessages = [&] { ++readerCalls; };
    ASSERT_EQ(reader.DecryptFile(plainPath + ".cry"), 0);
    EXPECT_EQ(ReadBytes(plainPath), plain);
    EXPECT_EQ(ReadBytes(plainPath + ".cry"), c);
    EXPECT_EQ(reader.BlocksTotal, d / 8);
    EXPECT_EQ(reader.BlocksDone, d / 8);
    EXPECT_EQ(readerCalls, d / kChunk + 1);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"report.doc", "report.doc.cry"}));
}

std::vector<RoundTrip> RoundTripCases()
{
    std::vector<RoundTrip> cases;
    for (int method = 0; method <= 4; ++method)
        for (const long long size : {0LL, 7LL, 8LL, 10235LL, 10240LL, 10241LL})
            cases.push_back({method, size});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(AllMethodsAndSizes, FileEngineRoundTrip, ::testing::ValuesIn(RoundTripCases()),
                         [](const ::testing::TestParamInfo<RoundTrip>& info) {
                             return "method" + std::to_string(info.param.method) + "_size" +
                                    std::to_string(info.param.size);
                         });

// ---------------------------------------------------------------------------------------------

class FileEngine : public ::testing::Test
{
protected:
    void SetUp() override { pwd.SetPassword(kPassword); }

    // Checks that a failed call left the source as it was and added nothing to the directory.
    void ExpectNothingChanged(const std::vector<std::string>& before, const std::string& source, const Bytes& content)
    {
        EXPECT_EQ(dir.List(), before);
        if (!content.empty() || Exists(source)) {
            EXPECT_EQ(ReadBytes(source), content);
        }
    }

    TempDir dir;
    TKV_Pwd pwd;
};

TEST_F(FileEngine, ChunkCallbackSeesBlockCountsGrowPerChunk)
{
    const Bytes plain = Pattern(3 * kChunk + 100, 3);
    WriteBytes(dir / "f", plain);
    std::vector<std::int32_t> seen;
    pwd.ProcessMessages = [&] {
        EXPECT_EQ(pwd.BlocksTotal, PaddedLength(3 * kChunk + 100) / 8);
        seen.push_back(pwd.BlocksDone);
        // While the engine runs the target name must not exist yet: output goes to a temporary file.
        EXPECT_FALSE(Exists(dir / "f.cry"));
    };
    ASSERT_EQ(pwd.EncryptFile(dir / "f", 3), 0);
    const std::int32_t total = static_cast<std::int32_t>(PaddedLength(3 * kChunk + 100) / 8);
    EXPECT_EQ(seen, (std::vector<std::int32_t>{1280, 2560, 3840, total}));
}

TEST_F(FileEngine, TwoEncryptionsOfTheSameDataAreIdentical)
{
    for (int method = 0; method <= 4; ++method) {
        const Bytes plain = Pattern(1001, 11);
        EXPECT_EQ(MakeContainer(dir, method, plain), MakeContainer(dir, method, plain)) << "method " << method;
    }
}

TEST_F(FileEngine, AnyThreeCharactersBeforeTheMethodByte)
{
    const Bytes plain = Pattern(50, 5);
    Bytes c = MakeContainer(dir, 3, plain);
    c[0] = 'x';
    c[1] = '\0';
    c[2] = 0xFF;
    WriteBytes(dir / "odd.cry", c);
    ASSERT_EQ(pwd.DecryptFile(dir / "odd.cry"), 0);
    EXPECT_EQ(ReadBytes(dir / "odd"), plain);
}

TEST_F(FileEngine, NameEndingInOtherFourCharactersLosesThem)
{
    const Bytes plain = Pattern(20, 9);
    WriteBytes(dir / "data.XYZ", MakeContainer(dir, 1, plain));
    ASSERT_EQ(pwd.DecryptFile(dir / "data.XYZ"), 0);
    EXPECT_EQ(ReadBytes(dir / "data"), plain);
}

TEST_F(FileEngine, LongestFileNamesRoundTrip)
{
    // 251 characters plus ".cry" is the longest name a directory entry can hold; any temporary name
    // the engine uses must not be what stops such a file.
    const std::string name(251, 'n');
    const Bytes plain = Pattern(500, 10);
    WriteBytes(dir / name, plain);
    ASSERT_EQ(pwd.EncryptFile(dir / name, 1), 0);
    std::filesystem::remove(dir / name);
    ASSERT_EQ(pwd.DecryptFile(dir / (name + ".cry")), 0);
    EXPECT_EQ(ReadBytes(dir / name), plain);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{name, name + ".cry"}));
}

// ---------------------------------------------------------------------------------------------
// Password clipping stays local to one operation.

// A DES file takes only 8 password bytes, in either direction; the password stays whole for the next
// file, which gets all twelve.
TEST_F(FileEngine, ClippingForDesDoesNotShortenTheNextFile)
{
    const struct
    {
        const char* what;
        bool decrypting;
        int next; // the method of the second file
    } cases[] = {
        {"encrypting DES, then IDEA", false, 1},
        {"decrypting DES, then Triple DES", true, 4},
    };
    const std::string twelve = "abcdefghijkl";
    const Bytes plain = Pattern(300, 21);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::pair<std::string, int>> files = {{"des", 3}, {"next", c.next}};
        for (const auto& [name, method] : files)
            if (c.decrypting)
                WriteBytes(dir / (name + ".cry"), MakeContainer(dir, method, plain, twelve));
            else
                WriteBytes(dir / name, plain);
        TKV_Pwd session;
        session.SetPassword(twelve);
        for (const auto& [name, method] : files) {
            ASSERT_EQ(
                c.decrypting ? session.DecryptFile(dir / (name + ".cry")) : session.EncryptFile(dir / name, method), 0)
                << name;
            EXPECT_EQ(session.PwdLength, 12) << name;
            if (c.decrypting) {
                EXPECT_EQ(ReadBytes(dir / name), plain);
            }
        }
        // The DES container opens with the bytes it used and with the whole password; the next one only
        // with the whole password.
        for (const auto& [name, method] : files) {
            for (const std::string& password : {twelve.substr(0, 8), twelve}) {
                SCOPED_TRACE(name + " with " + password);
                std::filesystem::remove(dir / name);
                TKV_Pwd reader;
                reader.SetPassword(password);
                const bool opens = method == 3 || password == twelve;
                EXPECT_EQ(reader.DecryptFile(dir / (name + ".cry")), opens ? 0 : kResultWrongPassword);
                if (opens) {
                    EXPECT_EQ(ReadBytes(dir / name), plain);
                } else {
                    EXPECT_FALSE(Exists(dir / name));
                }
                EXPECT_EQ(reader.PwdLength, static_cast<int>(password.size())) << "the password is never clipped";
            }
        }
        for (const std::string& name : dir.List())
            std::filesystem::remove(dir / name);
    }
}

// ---------------------------------------------------------------------------------------------
// Every result code from a real fault. Each leaves the source as it was and nothing new behind.

TEST_F(FileEngine, MissingSourceCannotBeOpened)
{
    EXPECT_EQ(pwd.EncryptFile(dir / "absent", 1), kResultCannotOpen);
    EXPECT_EQ(pwd.DecryptFile(dir / "absent.cry"), kResultCannotOpen);
    EXPECT_TRUE(dir.List().empty());
}

// A directory under the target's name cannot be replaced: a creation failure, not a full disk, and the
// directory stays as it was.
TEST_F(FileEngine, TargetThatIsADirectoryCannotBeCreated)
{
    const Bytes plain = Pattern(30, 1);
    const Bytes container = MakeContainer(dir, 1, plain);
    const struct
    {
        const char* what;
        bool decrypting;
        const char* source;
        const char* target; // made a directory
    } cases[] = {
        {"decrypting", true, "x.cry", "x"},
        {"encrypting", false, "y", "y.cry"},
        // A name of just ".cry" leaves its own directory as the target.
        {"decrypting a name of just .cry", true, "sub/.cry", "sub"},
    };
    const auto namesIn = [](const std::string& folder) {
        std::vector<std::string> names = testplatform::Names(folder);
        std::sort(names.begin(), names.end());
        return names;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::create_directory(dir / c.target);
        const Bytes content = c.decrypting ? container : plain;
        WriteBytes(dir / c.source, content);
        const std::vector<std::string> before = dir.List();
        const std::vector<std::string> inTarget = namesIn(dir / c.target);
        EXPECT_EQ(c.decrypting ? pwd.DecryptFile(dir / c.source) : pwd.EncryptFile(dir / c.source, 1),
                  kResultCannotCreate);
        EXPECT_TRUE(std::filesystem::is_directory(dir / c.target));
        EXPECT_EQ(namesIn(dir / c.target), inTarget);
        ExpectNothingChanged(before, dir / c.source, content);
    }
}

TEST_F(FileEngine, DamagedOrShortFilesAreReadFailures)
{
    const Bytes plain = Pattern(100, 3); // D = 104
    const Bytes valid = MakeContainer(dir, 3, plain);
    auto withPlainSize = [&](std::uint32_t s) {
        Bytes c = valid;
        PutLe32(c, 4, s);
        return c;
    };
    auto cut = [&](std::size_t n) { return Bytes(valid.begin(), valid.end() - static_cast<std::ptrdiff_t>(n)); };
    Bytes twentyB(20, 0);
    std::memcpy(twentyB.data(), "KV9B", 4);
    Bytes shortNine(34, 0);
    std::memcpy(shortNine.data(), "KV99", 4);
    const struct
    {
        const char* label;
        Bytes content;
    } cases[] = {
        {"empty file", {}},
        {"ten bytes", Bytes(10, 'K')},
        {"13 bytes of a valid header", Bytes(valid.begin(), valid.begin() + 13)},
        {"20 bytes with method byte B", twentyB},
        {"34 bytes with method byte 9", shortNine},
        {"header only", Bytes(valid.begin(), valid.begin() + 35)},
        {"one block missing", cut(8)},
        {"one byte missing", cut(1)},
        {"plain size negative", withPlainSize(0xFFFFFFFFu)},
        {"plain size min int", withPlainSize(0x80000000u)},
        {"plain size equals data length", withPlainSize(104)},
        {"plain size far beyond data", withPlainSize(0x7FFFFFF0u)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteBytes(dir / "d.cry", c.content);
        const std::atomic<bool> stop{true}; // a read failure must win over a stop that was never reached
        pwd.Abort = c.content.size() <= 35 ? &stop : nullptr;
        EXPECT_EQ(pwd.DecryptFile(dir / "d.cry"), kResultReadFailed);
        if (c.content.size() <= 35) {
            EXPECT_EQ(pwd.BlocksDone, 0);
        }
        ExpectNothingChanged({"d.cry"}, dir / "d.cry", c.content);
        pwd.Abort = nullptr;
    }
    // The key check comes first: with a wrong password a damaged size is a wrong password.
    TKV_Pwd wrong;
    wrong.SetPassword("not the one");
    WriteBytes(dir / "d.cry", withPlainSize(0xFFFFFFFFu));
    EXPECT_EQ(wrong.DecryptFile(dir / "d.cry"), kResultWrongPassword);
    // One byte less than the data holds is readable; the checksum then no longer matches.
    WriteBytes(dir / "d.cry", withPlainSize(103));
    EXPECT_EQ(pwd.DecryptFile(dir / "d.cry"), kResultDamaged);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"d.cry"});
}

TEST_F(FileEngine, ReadFaultsInBothDirections)
{
    const Bytes plain = Pattern(3 * kChunk + 5, 4);
    WriteBytes(dir / "p", plain);
    for (const long long after : {0LL, 100LL, kChunk, 2 * kChunk + 1}) {
        testseams::FaultsOf(pwd).failReadAfter = after;
        EXPECT_EQ(pwd.EncryptFile(dir / "p", 4), kResultReadFailed) << after;
        ExpectNothingChanged({"p"}, dir / "p", plain);
    }
    testseams::FaultsOf(pwd).failReadAfter = -1;
    const Bytes c = MakeContainer(dir, 4, plain);
    std::filesystem::remove(dir / "p");
    WriteBytes(dir / "p.cry", c);
    for (const long long after : {0LL, 13LL, 34LL, 35LL + kChunk, 35LL + 3 * kChunk}) {
        testseams::FaultsOf(pwd).failReadAfter = after;
        EXPECT_EQ(pwd.DecryptFile(dir / "p.cry"), kResultReadFailed) << after;
        ExpectNothingChanged({"p.cry"}, dir / "p.cry", c);
    }
}

TEST_F(FileEngine, WrongPasswordAndAlteredData)
{
    const Bytes plain = Pattern(5000, 5);
    for (int method = 0; method <= 4; ++method) {
        SCOPED_TRACE(method);
        const Bytes c = MakeContainer(dir, method, plain);
        WriteBytes(dir / "w.cry", c);
        TKV_Pwd wrong;
        wrong.SetPassword("Tr0ub4dXr&3x"); // differs within the first eight characters
        EXPECT_EQ(wrong.DecryptFile(dir / "w.cry"), kResultWrongPassword);
        ExpectNothingChanged({"w.cry"}, dir / "w.cry", c);

        Bytes altered = c;
        altered[static_cast<std::size_t>(HeaderLength(method)) + 2000] ^= 0x10;
        WriteBytes(dir / "w.cry", altered);
        // The right password with damaged data is damage, never "wrong password".
        EXPECT_EQ(pwd.DecryptFile(dir / "w.cry"), kResultDamaged);
        ExpectNothingChanged({"w.cry"}, dir / "w.cry", altered);
        std::filesystem::remove(dir / "w.cry");
    }
}

TEST_F(FileEngine, WrongPasswordWithMatchingKeyCheckFailsOnTheChecksum)
{
    // Find another password whose 16-bit key check collides with the right one.
    const std::uint16_t target = HandKeyCheck(3, kPassword);
    std::string other;
    for (unsigned n = 0; n < 5000000 && other.empty(); ++n) {
        char candidate[16];
        std::snprintf(candidate, sizeof candidate, "pw%07u", n);
        if (HandKeyCheck(3, candidate) == target && HandKey(3, candidate) != HandKey(3, kPassword)) other = candidate;
    }
    ASSERT_FALSE(other.empty());
    const Bytes plain = Pattern(777, 6);
    const Bytes c = MakeContainer(dir, 3, plain);
    WriteBytes(dir / "k.cry", c);
    WriteBytes(dir / "k", Bytes{'o', 'l', 'd'});
    TKV_Pwd guess;
    guess.SetPassword(other);
    // Past the key check the engine cannot tell this rare case from damaged data.
    EXPECT_EQ(guess.DecryptFile(dir / "k.cry"), kResultDamaged);
    EXPECT_EQ(guess.BlocksDone, PaddedLength(777) / 8) << "the data was deciphered before the checksum failed";
    EXPECT_EQ(ReadBytes(dir / "k"), (Bytes{'o', 'l', 'd'}));
    ExpectNothingChanged({"k", "k.cry"}, dir / "k.cry", c);
}

TEST_F(FileEngine, UnknownMethodByteIsNotAnEncryptedFile)
{
    const Bytes valid = MakeContainer(dir, 1, Pattern(64, 7));
    for (const char fourth : {'9', 'D', '@', ':', 'b', '0'}) {
        for (const std::size_t size : {std::size_t{35}, valid.size()}) {
            Bytes c(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(size));
            c[3] = static_cast<std::uint8_t>(fourth);
            WriteBytes(dir / "n.cry", c);
            EXPECT_EQ(pwd.DecryptFile(dir / "n.cry"), kResultNotEncrypted) << fourth << " size " << size;
            ExpectNothingChanged({"n.cry"}, dir / "n.cry", c);
        }
    }
}

TEST_F(FileEngine, StopFlagSetBeforeTheCall)
{
    const std::atomic<bool> stop{true};
    pwd.Abort = &stop;
    const Bytes plain = Pattern(2 * kChunk, 8);
    WriteBytes(dir / "s", plain);
    EXPECT_EQ(pwd.EncryptFile(dir / "s", 1), kResultAborted);
    EXPECT_EQ(pwd.BlocksDone, 1);
    ExpectNothingChanged({"s"}, dir / "s", plain);

    const Bytes c = MakeContainer(dir, 1, plain);
    std::filesystem::remove(dir / "s");
    WriteBytes(dir / "s.cry", c);
    EXPECT_EQ(pwd.DecryptFile(dir / "s.cry"), kResultAborted);
    EXPECT_EQ(pwd.BlocksDone, 1);
    ExpectNothingChanged({"s.cry"}, dir / "s.cry", c);
}

TEST_F(FileEngine, StopSetBetweenChunksEndsAfterTheNextFirstBlock)
{
    std::atomic<bool> stop{false};
    pwd.Abort = &stop;
    pwd.ProcessMessages = [&] { stop = true; };
    const Bytes plain = Pattern(3 * kChunk, 9);
    WriteBytes(dir / "s", plain);
    EXPECT_EQ(pwd.EncryptFile(dir / "s", 3), kResultAborted);
    EXPECT_EQ(pwd.BlocksDone, 1280 + 1);
    ExpectNothingChanged({"s"}, dir / "s", plain);
}

TEST_F(FileEngine, WriteFaultsInBothDirections)
{
    const Bytes plain = Pattern(3 * kChunk + 9, 10);
    WriteBytes(dir / "p", plain);
    for (const long long after : {0LL, 34LL, 35LL + kChunk, 35LL + 3 * kChunk}) {
        testseams::FaultsOf(pwd).failWriteAfter = after;
        EXPECT_EQ(pwd.EncryptFile(dir / "p", 1), kResultWriteFailed) << after;
        ExpectNothingChanged({"p"}, dir / "p", plain);
    }
    testseams::FaultsOf(pwd).failWriteAfter = -1;
    const Bytes c = MakeContainer(dir, 1, plain);
    std::filesystem::remove(dir / "p");
    WriteBytes(dir / "p.cry", c);
    for (const long long after : {0LL, kChunk, 3 * kChunk}) {
        testseams::FaultsOf(pwd).failWriteAfter = after;
        EXPECT_EQ(pwd.DecryptFile(dir / "p.cry"), kResultWriteFailed) << after;
        ExpectNothingChanged({"p.cry"}, dir / "p.cry", c);
    }
}

TEST_F(FileEngine, FileSizeLimitMakesWritesFail)
{
#if defined(_WIN32)
    KELVANE_POSIX_ONLY("RLIMIT_FSIZE and fork");
#else
    const Bytes plain = Pattern(5 * kChunk, 12);
    WriteBytes(dir / "big", plain);
    const std::string path = dir / "big";
    EXPECT_EQ(InChildWithFileLimit(3 * kChunk, [&] { return pwd.EncryptFile(path, 3); }), 15);
    ExpectNothingChanged({"big"}, path, plain);

    const Bytes c = MakeContainer(dir, 3, plain);
    std::filesystem::remove(path);
    WriteBytes(path + ".cry", c);
    EXPECT_EQ(InChildWithFileLimit(3 * kChunk, [&] { return pwd.DecryptFile(path + ".cry"); }), 15);
    ExpectNothingChanged({"big.cry"}, path + ".cry", c);
#endif
}

TEST_F(FileEngine, TwoGibibytesAreRefusedBeforeWriting)
{
    const std::string path = dir / "huge";
    WriteBytes(path, {});
    std::filesystem::resize_file(FsPath(path), 0x80000000ULL); // sparse: no blocks are written
    // Should the refusal be missing, the stop flag ends the run after one chunk instead of 2 GiB.
    std::atomic<bool> stop{false};
    pwd.Abort = &stop;
    int calls = 0;
    pwd.ProcessMessages = [&] {
        ++calls;
        stop = true;
    };
    EXPECT_EQ(pwd.EncryptFile(path, 1), kResultTooLarge);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"huge"});
    EXPECT_EQ(std::filesystem::file_size(FsPath(path)), 0x80000000ULL);
}

TEST_F(FileEngine, LinksAndFifosAndDirectoriesAreRefused)
{
    const Bytes plain = Pattern(100, 13);
    WriteBytes(dir / "real", plain);
    const Bytes c = MakeContainer(dir, 1, plain);
    WriteBytes(dir / "real.cry.keep", c);
    std::filesystem::create_directory(FsPath(dir / "folder"));
    std::filesystem::create_directory(FsPath(dir / "box.cry"));
#if !defined(_WIN32) // no symbolic links or FIFOs to make there; reparse points: WindowsFiles tests
    std::filesystem::create_symlink("real", dir / "link");
    std::filesystem::create_symlink("real.cry.keep", dir / "link.cry");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "pipe2.cry").c_str(), 0600), 0);
#endif
    const std::vector<std::string> before = dir.List();

    EXPECT_EQ(pwd.EncryptFile(dir / "folder", 1), kResultNotRegularFile);
    EXPECT_EQ(pwd.DecryptFile(dir / "box.cry"), kResultNotRegularFile);
#if !defined(_WIN32)
    EXPECT_EQ(pwd.EncryptFile(dir / "link", 1), kResultNotRegularFile);
    EXPECT_EQ(pwd.DecryptFile(dir / "link.cry"), kResultNotRegularFile);
    // A FIFO without a writer would block an ordinary open; run it in a child that an alarm ends.
    const std::string pipe = dir / "pipe", pipe2 = dir / "pipe2.cry";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(20); // only a guard against hanging the suite
        TKV_Pwd child;
        child.SetPassword(kPassword);
        const int a = child.EncryptFile(pipe, 1);
        const int b = child.DecryptFile(pipe2);
        ::_exit(a == kResultNotRegularFile && b == kResultNotRegularFile ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
#endif

    EXPECT_EQ(dir.List(), before);
    EXPECT_EQ(ReadBytes(dir / "real"), plain);
    EXPECT_EQ(ReadBytes(dir / "real.cry.keep"), c);
}

TEST_F(FileEngine, MethodOutsideTheTable)
{
    const Bytes plain = Pattern(10, 14);
    WriteBytes(dir / "m", plain);
    for (const int method : {-1, 5, 9}) {
        EXPECT_EQ(pwd.EncryptFile(dir / "m", method), kResultUnknownMethod) << method;
        ExpectNothingChanged({"m"}, dir / "m", plain);
    }
}

// ---------------------------------------------------------------------------------------------
// A file that already stood under the target name.

TEST_F(FileEngine, ExistingPlainTargetSurvivesEveryFailedDecryption)
{
    const Bytes precious = {'k', 'e', 'e', 'p', ' ', 'm', 'e'};
    const Bytes plain = Pattern(2 * kChunk + 3, 15);
    const Bytes c = MakeContainer(dir, 1, plain);
    Bytes altered = c;
    altered.back() ^= 1; // garbles the last block, which holds the last plain bytes
    struct Failure
    {
        const char* label;
        int expected;
        Bytes container;
        std::function<void(TKV_Pwd&)> arrange;
    };
    static const std::atomic<bool> stop{true};
    const Failure failures[] = {
        {"wrong password", kResultWrongPassword, c, [](TKV_Pwd& p) { p.SetPassword("something else"); }},
        {"altered data", kResultDamaged, altered, [](TKV_Pwd&) {}},
        {"stopped", kResultAborted, c, [](TKV_Pwd& p) { p.Abort = &stop; }},
        {"write fault", kResultWriteFailed, c, [](TKV_Pwd& p) { testseams::FaultsOf(p).failWriteAfter = kChunk + 1; }},
        {"read fault", kResultReadFailed, c,
         [](TKV_Pwd& p) { testseams::FaultsOf(p).failReadAfter = 35 + kChunk + 1; }},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.label);
        WriteBytes(dir / "t", precious);
        WriteBytes(dir / "t.cry", f.container);
        TKV_Pwd p;
        p.SetPassword(kPassword);
        f.arrange(p);
        EXPECT_EQ(p.DecryptFile(dir / "t.cry", true), f.expected);
        EXPECT_EQ(ReadBytes(dir / "t"), precious);
        ExpectNothingChanged({"t", "t.cry"}, dir / "t.cry", f.container);
    }
}

TEST_F(FileEngine, ExistingContainerSurvivesEveryFailedEncryption)
{
    const Bytes old = {'o', 'l', 'd', ' ', 'c', 'r', 'y'};
    const Bytes plain = Pattern(2 * kChunk + 3, 16);
    static const std::atomic<bool> stop{true};
    const std::function<void(TKV_Pwd&)> arrangements[] = {
        [](TKV_Pwd& p) { p.Abort = &stop; },
        [](TKV_Pwd& p) { testseams::FaultsOf(p).failWriteAfter = 35 + kChunk; },
        [](TKV_Pwd& p) { testseams::FaultsOf(p).failReadAfter = kChunk + 1; },
    };
    WriteBytes(dir / "e", plain);
    for (const auto& arrange : arrangements) {
        WriteBytes(dir / "e.cry", old);
        TKV_Pwd p;
        p.SetPassword(kPassword);
        arrange(p);
        EXPECT_NE(p.EncryptFile(dir / "e", 4, true), 0);
        EXPECT_EQ(ReadBytes(dir / "e.cry"), old);
        ExpectNothingChanged({"e", "e.cry"}, dir / "e", plain);
    }
    // The old container is still readable while a new encryption runs; success replaces it.
    pwd.ProcessMessages = [&] { EXPECT_EQ(ReadBytes(dir / "e.cry"), old); };
    ASSERT_EQ(pwd.EncryptFile(dir / "e", 4, true), 0);
    EXPECT_EQ(ReadBytes(dir / "e.cry"), MakeContainer(dir, 4, plain));
}

TEST_F(FileEngine, SuccessfulDecryptionReplacesAnExistingTarget)
{
    const Bytes plain = Pattern(123, 17);
    WriteBytes(dir / "r.cry", MakeContainer(dir, 3, plain));
    WriteBytes(dir / "r", Bytes(5000, 'x'));
    ASSERT_EQ(pwd.DecryptFile(dir / "r.cry", true), 0);
    EXPECT_EQ(ReadBytes(dir / "r"), plain);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"r", "r.cry"}));
}

TEST_F(FileEngine, LinkStandingUnderTheTargetNameIsNotFollowed)
{
#if defined(_WIN32)
    KELVANE_POSIX_ONLY("symbolic links");
#else
    const Bytes victim = {'v', 'i', 'c', 't', 'i', 'm'};
    WriteBytes(dir / "victim", victim);
    const Bytes plain = Pattern(99, 18);
    WriteBytes(dir / "l.cry", MakeContainer(dir, 1, plain));
    std::filesystem::create_symlink("victim", dir / "l");
    // Agreed to be replaced, the link is replaced itself, never followed.
    ASSERT_EQ(pwd.DecryptFile(dir / "l.cry", true), 0);
    EXPECT_EQ(ReadBytes(dir / "victim"), victim);
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "l"));
    EXPECT_EQ(ReadBytes(dir / "l"), plain);

    std::filesystem::remove(dir / "l.cry");
    std::filesystem::create_symlink("victim", dir / "l.cry");
    ASSERT_EQ(pwd.EncryptFile(dir / "l", 1, true), 0);
    EXPECT_EQ(ReadBytes(dir / "victim"), victim);
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "l.cry"));
#endif
}

// ---------------------------------------------------------------------------------------------
// Damaged containers never crash and end only in the codes for damage.

TEST_F(FileEngine, CorruptedAndTruncatedContainersGiveOnlyDamageCodes)
{
    std::mt19937 random(20240611u);
    int cases = 0, harmless = 0;
    for (int method = 0; method <= 4; ++method) {
        for (const std::size_t size : {std::size_t{100}, std::size_t{64}}) {
            const Bytes plain = Pattern(size, static_cast<unsigned>(method * 1000 + size));
            const Bytes valid = MakeContainer(dir, method, plain);
            const std::size_t h = static_cast<std::size_t>(HeaderLength(method));
            // Bytes no reader looks at: the first three magic bytes, the reserved header bytes, and
            // the last block when it holds padding only.
            auto meaningless = [&](std::size_t at) {
                return at < 3 || (h == 35 && at >= 14 && at < 35) || (size % 8 == 0 && at >= valid.size() - 8);
            };
            for (int k = 0; k < 20; ++k, ++cases) {
                Bytes c = valid;
                bool onlyMeaningless = true;
                const int flips = 1 + static_cast<int>(random() % 3);
                for (int f = 0; f < flips; ++f) {
                    const std::size_t at = random() % c.size();
                    c[at] ^= static_cast<std::uint8_t>(1 + random() % 255);
                    onlyMeaningless = onlyMeaningless && meaningless(at);
                }
                onlyMeaningless = onlyMeaningless && c != valid;
                SCOPED_TRACE("method " + std::to_string(method) + " size " + std::to_string(size) + " case " +
                             std::to_string(k));
                WriteBytes(dir / "z.cry", c);
                const int result = pwd.DecryptFile(dir / "z.cry");
                if (onlyMeaningless) {
                    ++harmless;
                    EXPECT_EQ(result, 0);
                    if (result == 0) {
                        EXPECT_EQ(ReadBytes(dir / "z"), plain);
                    }
                } else {
                    EXPECT_TRUE(result == kResultReadFailed || result == kResultWrongPassword ||
                                result == kResultDamaged || result == kResultNotEncrypted)
                        << "result " << result;
                    EXPECT_EQ(dir.List(), std::vector<std::string>{"z.cry"});
                }
                std::filesystem::remove(dir / "z");
                EXPECT_EQ(ReadBytes(dir / "z.cry"), c);
            }
            for (int k = 0; k < 10; ++k, ++cases) {
                const std::size_t length = random() % valid.size();
                const Bytes c(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(length));
                WriteBytes(dir / "z.cry", c);
                EXPECT_EQ(pwd.DecryptFile(dir / "z.cry"), kResultReadFailed)
                    << "method " << method << " length " << length;
                EXPECT_EQ(dir.List(), std::vector<std::string>{"z.cry"});
            }
        }
    }
    EXPECT_EQ(cases, 300);
    EXPECT_GT(harmless, 0) << "the seed should also hit bytes that carry no meaning";
}

// ---------------------------------------------------------------------------------------------
// What a container says about itself from its header.

TEST_F(FileEngine, HeaderInformationOfEachMethod)
{
    const char* const tags[] = {"DES", "IDEA", "DES", "DES", "3xDES"};
    for (int method = 0; method <= 4; ++method) {
        WriteBytes(dir / "i.cry", MakeContainer(dir, method, Pattern(321, 19)));
        const ContainerInfo info = ReadContainerInfo(dir / "i.cry");
        EXPECT_TRUE(info.readable) << method;
        EXPECT_EQ(info.method, method);
        EXPECT_EQ(info.headerLength, HeaderLength(method));
        EXPECT_EQ(info.plainSize, 321);
        EXPECT_STREQ(info.tag, tags[method]);
        EXPECT_EQ(ReadMethodTag(dir / "i.cry"), tags[method]);
    }
    WriteBytes(dir / "n", Bytes{'h', 'e', 'l', 'l', 'o', '!'});
    EXPECT_EQ(ReadMethodTag(dir / "n"), "-");
    EXPECT_EQ(ReadMethodTag(dir / "absent"), "-");
    Bytes shortB(20, 0);
    std::memcpy(shortB.data(), "KV9B", 4);
    WriteBytes(dir / "s", shortB);
    EXPECT_FALSE(ReadContainerInfo(dir / "s").readable);
    EXPECT_EQ(ReadMethodTag(dir / "s"), "DES");
}

} // namespace
