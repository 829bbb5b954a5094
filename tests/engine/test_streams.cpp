// SPDX-License-Identifier: GPL-3.0-or-later
// EncryptStream and DecryptStream: the same containers as the file functions, whether the output can
// be written again or not, and what reaches the output when something goes wrong.
#include "tests/engine/FileTestSupport.h"

#include "engine/ResultCodes.h"
#include "engine/container/Container.h"
#include "engine/container/Keys.h"
#include "engine/container/Streams.h"
#include "engine/container/TKV_Pwd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

using namespace filetest;

// Bytes in memory; `changeOnSecondReading` flips a byte once the input has been rewound twice (the
// second reading of a two-pass encryption).
class MemoryInput : public StreamInput
{
public:
    explicit MemoryInput(Bytes data) : data_(std::move(data)) {}
    long long Size() const override { return static_cast<long long>(data_.size()); }
    std::size_t Read(void* data, std::size_t count) override
    {
        const std::size_t take = std::min(count, data_.size() - at_);
        std::memcpy(data, data_.data() + at_, take);
        at_ += take;
        errno = 0;
        return take;
    }
    bool Rewind() override
    {
        at_ = 0;
        if (++rewinds_ == 2 && changeOnSecondReading && !data_.empty()) data_[data_.size() / 2] ^= 1;
        return true;
    }
    bool changeOnSecondReading = false;

private:
    Bytes data_;
    std::size_t at_ = 0;
    int rewinds_ = 0;
};

// A pipe (written once, in order) or a file (written again at an offset); `failAfter` bytes, then
// every write fails.
class MemoryOutput : public StreamOutput
{
public:
    explicit MemoryOutput(bool seekable) : seekable_(seekable) {}
    bool Write(const void* data, std::size_t count) override
    {
        if (failAfter >= 0 && static_cast<long long>(bytes.size() + count) > failAfter) return false;
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + count);
        return true;
    }
    bool CanWriteAt() const override { return seekable_; }
    bool WriteAt(const void* data, std::size_t count, long long offset) override
    {
        if (!seekable_ || offset + static_cast<long long>(count) > static_cast<long long>(bytes.size())) return false;
        std::memcpy(bytes.data() + offset, data, count);
        return true;
    }
    Bytes bytes;
    long long failAfter = -1;

private:
    bool seekable_;
};

TEST(Streams, TheSameContainerAsTheFileFunctionsEitherWay)
{
    TempDir dir;
    for (const int method : {0, 1, 2, 3, 4}) {
        for (const std::size_t size :
             {std::size_t{0}, std::size_t{1}, std::size_t{10235}, std::size_t{10240}, std::size_t{30001}}) {
            SCOPED_TRACE(std::to_string(method) + " " + std::to_string(size));
            const Bytes plain = Pattern(size, static_cast<unsigned>(method + size));
            WriteBytes(dir / "p", plain);
            TKV_Pwd pwd;
            pwd.SetPassword("secret12");
            ASSERT_EQ(pwd.EncryptFile(dir / "p", method), kResultOk);
            const Bytes expected = ReadBytes(dir / "p.cry");
            for (const bool seekable : {false, true}) {
                MemoryInput input(plain);
                MemoryOutput output(seekable);
                EXPECT_EQ(pwd.EncryptStream(input, method, output), kResultOk);
                EXPECT_TRUE(output.bytes == expected) << "seekable " << seekable;
            }
            MemoryInput container(expected);
            MemoryOutput back(false);
            EXPECT_EQ(pwd.DecryptStream(container, back), kResultOk);
            EXPECT_TRUE(back.bytes == plain);
            std::filesystem::remove(dir / "p.cry");
        }
    }
}

// Read twice for a pipe: a second reading that differs from the first is told, since the header
// already went out with the first reading's checksum.
TEST(Streams, AnInputThatChangesBetweenItsReadingsIsTold)
{
    TKV_Pwd pwd;
    pwd.SetPassword("secret12");
    MemoryInput input(Pattern(50000, 1));
    input.changeOnSecondReading = true;
    MemoryOutput output(false);
    EXPECT_EQ(pwd.EncryptStream(input, 1, output), kResultPlainChanged);
}

TEST(Streams, DecryptionTellsWhatWentOut)
{
    TKV_Pwd pwd;
    pwd.SetPassword("secret12");
    const Bytes plain = Pattern(40000, 2);
    MemoryInput input(plain);
    MemoryOutput sealed(true);
    ASSERT_EQ(pwd.EncryptStream(input, 4, sealed), kResultOk);

    // Damage is found at the end, after every plain byte went out.
    Bytes damaged = sealed.bytes;
    damaged[kLongHeaderLength + 30000] ^= 0x10;
    MemoryInput damagedInput(damaged);
    MemoryOutput out(false);
    EXPECT_EQ(pwd.DecryptStream(damagedInput, out), kResultDamaged);
    EXPECT_EQ(out.bytes.size(), plain.size());

    // A wrong password, a cut container and a file that is none: nothing goes out.
    TKV_Pwd wrong;
    wrong.SetPassword("not-the-one");
    MemoryInput again(sealed.bytes);
    MemoryOutput none(false);
    EXPECT_EQ(wrong.DecryptStream(again, none), kResultWrongPassword);
    Bytes cut(sealed.bytes.begin(), sealed.bytes.end() - 16);
    MemoryInput cutInput(cut);
    EXPECT_EQ(pwd.DecryptStream(cutInput, none), kResultTruncated);
    MemoryInput junk(Bytes(100, 'z'));
    EXPECT_EQ(pwd.DecryptStream(junk, none), kResultNotEncrypted);
    EXPECT_TRUE(none.bytes.empty());

    // A full output ends the work.
    MemoryInput whole(sealed.bytes);
    MemoryOutput full(false);
    full.failAfter = 20000;
    EXPECT_EQ(pwd.DecryptStream(whole, full), kResultWriteFailed);
}

TEST(Streams, LimitsAndStops)
{
    TKV_Pwd pwd;
    MemoryInput input(Pattern(100, 3));
    MemoryOutput output(false);
    EXPECT_EQ(pwd.EncryptStream(input, 1, output), kResultNoPassword);
    pwd.SetPassword("secret12");
    EXPECT_EQ(pwd.EncryptStream(input, 9, output), kResultUnknownMethod);
    EXPECT_TRUE(output.bytes.empty());

    // A stop is seen in either reading of a pipe's input.
    std::atomic<bool> stop{true};
    pwd.Abort = &stop;
    MemoryInput big(Pattern(100000, 4));
    for (const bool seekable : {false, true}) {
        MemoryOutput out(seekable);
        EXPECT_EQ(pwd.EncryptStream(big, 1, out), kResultAborted);
    }
}

// An input larger than a container holds is refused before anything is written.
class HugeInput : public StreamInput
{
public:
    long long Size() const override { return kMaxPlainSize + 1; }
    std::size_t Read(void*, std::size_t) override { return 0; }
    bool Rewind() override { return true; }
};

TEST(Streams, TwoGigabytesAreRefusedBeforeAnyByte)
{
    TKV_Pwd pwd;
    pwd.SetPassword("secret12");
    HugeInput input;
    MemoryOutput output(false);
    EXPECT_EQ(pwd.EncryptStream(input, 1, output), kResultTooLarge);
    EXPECT_TRUE(output.bytes.empty());
}

} // namespace
