// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/container/TKV_Pwd.h"

#include "engine/ByteOrder.h"
#include "engine/ResultCodes.h"
#include "engine/container/Blocks.h"
#include "engine/container/ChunkLoops.h"
#include "engine/container/Container.h"
#include "engine/container/Keys.h"
#include "engine/container/PasswordText.h"
#include "engine/container/Streams.h"
#include "engine/fs/FileSystem.h"
#include "engine/fs/TestSeams.h"
#include "engine/fs/Wipe.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <unistd.h>

namespace {

// Gives the finished output its name: 0, kResultTargetAppeared or kResultWriteFailed.
int Place(ReplacementFile& output, bool mayReplace, int finalMode)
{
    switch (output.Commit(mayReplace, finalMode)) {
    case ReplacementFile::CommitResult::Done:
        return kResultOk;
    case ReplacementFile::CommitResult::TargetExists:
        return kResultTargetAppeared;
    case ReplacementFile::CommitResult::Failed:
        break;
    }
    return kResultWriteFailed;
}

// The chunk loops' reader of a container or plain file, or of a stream.
template <class Source>
auto ReadFrom(Source& source)
{
    return [&source](std::uint8_t* data, std::size_t count) { return source.ReadExactly(data, count); };
}

SecretBytes* AllocateChunk(SecretBytes& buffer)
{
    try {
        buffer.assign(kChunkLength, 0);
        return &buffer;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// What a container says about itself once its key check has passed.
struct OpenedContainer
{
    int method = -1;
    std::int32_t plainSize = 0;
    std::uint32_t storedChecksum = 0;
    long long dataLength = 0;
};

// Reads the header of the container open in `source`, makes the key of its method from the password
// into `w.key`, and checks the key and the length of the data. 0, kResultReadFailed,
// kResultNotEncrypted or kResultWrongPassword. A file that ends too early, and a length no writer
// gives, are kResultTruncated and kResultDamaged when `tellDamage`, else kResultReadFailed as a
// decryption has always told them.
template <class Source>
int OpenContainer(Source& source, const SecretBytes& password, int passwordLength, Workspace& w, OpenedContainer& c,
                  bool tellDamage)
{
    const auto shortRead = [&] { return tellDamage && errno == 0 ? kResultTruncated : kResultReadFailed; };
    std::uint8_t header[kLongHeaderLength];
    if (!source.ReadExactly(header, kShortHeaderLength)) return shortRead();
    // The long header is read before the method byte is judged, so a short file with an unknown
    // method byte is a read failure rather than "not encrypted".
    const int headerLength = HeaderLengthForMagicByte(header[3]);
    if (headerLength > kShortHeaderLength &&
        !source.ReadExactly(header + kShortHeaderLength, static_cast<std::size_t>(headerLength - kShortHeaderLength)))
        return shortRead();
    c.method = MethodFromMagicByte(header[3]);
    if (c.method < 0) return kResultNotEncrypted;

    const int usable = std::min<int>(passwordLength, static_cast<int>(password.size()));
    const int keyLength = DeriveKey(c.method, password.data(), usable, w.key);
    const HeaderFields fields = GetHeaderFields(header);
    if (KeyCheck(w.key, keyLength) != fields.keyCheck) return kResultWrongPassword;

    c.plainSize = static_cast<std::int32_t>(fields.plainSize);
    c.storedChecksum = fields.checksum;
    c.dataLength = source.Size() - headerLength;
    // The plain bytes end in the last block of the data: the writer pads them with 1 to 8 bytes.
    // Only a container of its header alone holds no block, and then no byte. Any other size is
    // damage (a size inside the last block is left to the checksum). No container we write holds
    // more than the largest plain file and its padding.
    const long long dataLength = c.dataLength;
    const bool sizeFits =
        dataLength == 0 ? c.plainSize == 0 : c.plainSize >= dataLength - 8 && c.plainSize < dataLength;
    if (dataLength % 8 == 0 && sizeFits && dataLength <= kMaxPlainSize + 8) return kResultOk;
    if (!tellDamage) return kResultReadFailed;
    // Less data than the size asks for is a file cut off; anything else no writer makes.
    return c.plainSize >= 0 && dataLength < PaddedDataLength(c.plainSize) ? kResultTruncated : kResultDamaged;
}

} // namespace

TKV_Pwd::~TKV_Pwd()
{
#if defined(KELVANE_TEST_SEAMS)
    testseams::Forget(*this);
#endif
}

void TKV_Pwd::SetPassword(std::string_view text)
{
    SecretBytes bytes = PasswordBytes(text);
    ScramblePassword(bytes.data(), bytes.size());
    Password.swap(bytes);
    PwdLength = static_cast<std::int32_t>(Password.size());
}

void TKV_Pwd::SetScrambledPassword(const SecretBytes& scrambled)
{
    Password = scrambled;
    PwdLength = static_cast<std::int32_t>(Password.size());
}

void TKV_Pwd::ClearPassword() noexcept
{
    SecureZero(Password.data(), Password.size());
    Password.clear();
    PwdLength = 0;
    Entered = false;
}

int TKV_Pwd::CheckSourceUnchanged() const
{
    const int changed = sourceEncrypted_ ? kResultCryptedChanged : kResultPlainChanged;
    FileIdentity now;
    return source_ && source_->UnchangedSinceOpen(now) && source_->StillNamed() ? kResultOk : changed;
}

int TKV_Pwd::RemoveSource(bool wipe)
{
    const std::unique_ptr<SourceFile> source = std::move(source_);
    if (!source) return kResultCannotOpen;
    return wipe ? WipeOpenedFile(*source) : RemoveOpenedFile(*source);
}

void TKV_Pwd::ReleaseSource() noexcept
{
    source_.reset();
}

void TKV_Pwd::KeepSource(std::unique_ptr<SourceFile> source)
{
#if defined(_WIN32)
    // Windows keeps no file open between the work and its removal: another program could then only
    // mark it for deletion, and its name would stay while the handle is open. The removal opens it
    // again by its name and goes on only when that is the very file that was read.
    source->Close();
#endif
    source_ = std::move(source);
}

// The same owner and group as the source, where the system allows: a file root works on for another
// user stays that user's. (On Windows a new file takes the folder's inherited access rules.)
static void GiveOwnerOf([[maybe_unused]] ReplacementFile& output, [[maybe_unused]] const SourceFile& source)
{
#if !defined(_WIN32)
    output.GiveOwner(source.Owner(), source.Group());
#endif
}

int TKV_Pwd::EncryptFile(const std::string& fileName, int method, bool mayReplace)
{
#if defined(KELVANE_TEST_SEAMS)
    const testseams::FaultScope faults(*this);
#endif
    BlocksDone = 0;
    BlocksTotal = 0;
    source_.reset();
    sourceEncrypted_ = false;
    const MethodInfo* info = FindMethod(method);
    if (info == nullptr) return kResultUnknownMethod;
    // No key can be made from nothing, and no prompt would ever open the result.
    const int usable = std::min<int>(PwdLength, static_cast<int>(Password.size()));
    if (usable <= 0) return kResultNoPassword;

    auto opened = std::make_unique<SourceFile>();
    SourceFile& source = *opened;
    if (!source.Open(fileName)) return source.NotRegular() ? kResultNotRegularFile : kResultCannotOpen;
    const long long size = source.Size();
    if (size > kMaxPlainSize) return kResultTooLarge;
    // Told before the work rather than as a failed rename after it. The name is made in the folder the
    // source was found in, however long the path to it.
    const std::string target = source.Name() + ".cry";
    if (!source.ItsFolder().NameFits(target)) return kResultNameTooLong;

    ReplacementFile output;
    if (!output.Open(source.ItsFolder(), target, false)) return kResultCannotCreate;
    GiveOwnerOf(output, source);

    SecretBytes chunk;
    if (AllocateChunk(chunk) == nullptr) return kResultNoMemory;

    Workspace w;
    const int keyLength = DeriveKey(method, Password.data(), usable, w.key);

    if (!WriteHeader(output, info->magic, info->headerLength,
                     {static_cast<std::uint32_t>(size), 0, KeyCheck(w.key, keyLength)}))
        return kResultWriteFailed;

    BlockTransform transform(method, true, w);
    std::uint32_t checksum = 0;
    const int run =
        EncipherChunks(*this, transform, w, chunk.data(), size, false, true, checksum, ReadFrom(source),
                       [&output](const std::uint8_t* data, std::size_t count) { return output.WriteAll(data, count); });
    if (run != kResultOk) return run;

    // Bytes appended or rewritten meanwhile are not in the container: the plain file must stay.
    FileIdentity read;
    if (!source.UnchangedSinceOpen(read)) return kResultPlainChanged;

    if (!WriteHeaderChecksum(output, checksum)) return kResultWriteFailed;
    // The container has the source's permissions before it has a name.
    if (const int placed = Place(output, mayReplace, source.Mode()); placed != kResultOk) return placed;
    KeepSource(std::move(opened));
    return kResultOk;
}

int TKV_Pwd::DecryptFile(const std::string& fileName, bool mayReplace)
{
#if defined(KELVANE_TEST_SEAMS)
    const testseams::FaultScope faults(*this);
#endif
    BlocksDone = 0;
    BlocksTotal = 0;
    source_.reset();
    sourceEncrypted_ = true;
    // The output is the name without its last four characters, in the same folder; it must still name
    // a file.
    if (NameOf(fileName).size() <= 4) return kResultCannotCreate;

    auto opened = std::make_unique<SourceFile>();
    SourceFile& source = *opened;
    if (!source.Open(fileName)) return source.NotRegular() ? kResultNotRegularFile : kResultCannotOpen;
    const std::string target = source.Name().substr(0, source.Name().size() - 4);
    if (source.ItsFolder().KindOf(target) == FileKind::Directory) return kResultCannotCreate;

    ReplacementFile output;
    if (!output.Open(source.ItsFolder(), target, true)) return kResultCannotCreate;
    GiveOwnerOf(output, source);

    Workspace w;
    OpenedContainer c;
    if (const int opened = OpenContainer(source, Password, PwdLength, w, c, false); opened != kResultOk) return opened;

    SecretBytes chunk;
    if (AllocateChunk(chunk) == nullptr) return kResultNoMemory;

    BlockTransform transform(c.method, false, w);
    std::uint32_t checksum = 0;
    const int run =
        DecipherChunks(*this, transform, chunk.data(), c.dataLength, c.plainSize, true, true, checksum,
                       ReadFrom(source), [&output](const std::uint8_t* data, std::size_t, std::size_t plain) {
                           return plain == 0 || output.WriteAll(data, plain) ? kResultOk : kResultWriteFailed;
                       });
    if (run != kResultOk) return run;

    FileIdentity read;
    if (!source.UnchangedSinceOpen(read)) return kResultCryptedChanged;
    // The key check passed, so a checksum that differs means damaged data, not a forgotten password.
    if (checksum != c.storedChecksum) return kResultDamaged;
    if (const int placed = Place(output, mayReplace, source.Mode()); placed != kResultOk) return placed;
    KeepSource(std::move(opened));
    return kResultOk;
}

int TKV_Pwd::EncryptStream(StreamInput& input, int method, StreamOutput& output)
{
    BlocksDone = 0;
    BlocksTotal = 0;
    source_.reset();
    const MethodInfo* info = FindMethod(method);
    if (info == nullptr) return kResultUnknownMethod;
    const int usable = std::min<int>(PwdLength, static_cast<int>(Password.size()));
    if (usable <= 0) return kResultNoPassword;
    const long long size = input.Size();
    if (size < 0 || size > kMaxPlainSize) return kResultTooLarge;

    SecretBytes chunk;
    if (AllocateChunk(chunk) == nullptr) return kResultNoMemory;

    // Without a way back into the output, the checksum must be known before the header goes out.
    const bool twoPasses = !output.CanWriteAt();
    std::uint32_t known = 0;
    if (twoPasses) {
        if (!input.Rewind()) return kResultReadFailed;
        for (long long left = size; left > 0;) {
            if (Stopped()) return kResultAborted;
            const auto length = static_cast<std::size_t>(std::min<long long>(kChunkLength, left));
            if (!input.ReadExactly(chunk.data(), length)) return kResultReadFailed;
            known = UpdateChecksum(known, chunk.data(), length);
            left -= static_cast<long long>(length);
            if (ProcessMessages) ProcessMessages();
        }
        if (!input.Rewind()) return kResultReadFailed;
    }

    Workspace w;
    const int keyLength = DeriveKey(method, Password.data(), usable, w.key);
    std::uint8_t header[kLongHeaderLength] = {};
    std::memcpy(header, info->magic, 4);
    PutHeaderFields(header, {static_cast<std::uint32_t>(size), known, KeyCheck(w.key, keyLength)});
    if (!output.Write(header, static_cast<std::size_t>(info->headerLength))) return kResultWriteFailed;

    BlockTransform transform(method, true, w);
    std::uint32_t checksum = 0;
    const int run =
        EncipherChunks(*this, transform, w, chunk.data(), size, false, true, checksum, ReadFrom(input),
                       [&output](const std::uint8_t* data, std::size_t count) { return output.Write(data, count); });
    if (run != kResultOk) return run;
    // The header already carries the first reading's checksum: different bytes the second time
    // make a container that would fail it.
    if (twoPasses) return checksum == known ? kResultOk : kResultPlainChanged;
    std::uint8_t stored[4];
    PutLe32(stored, checksum);
    return output.WriteAt(stored, 4, kHeaderChecksumOffset) ? kResultOk : kResultWriteFailed;
}

int TKV_Pwd::DecryptStream(StreamInput& input, StreamOutput& output)
{
    BlocksDone = 0;
    BlocksTotal = 0;
    source_.reset();
    if (!input.Rewind()) return kResultReadFailed;
    Workspace w;
    OpenedContainer c;
    if (const int opened = OpenContainer(input, Password, PwdLength, w, c, true); opened != kResultOk) return opened;

    SecretBytes chunk;
    if (AllocateChunk(chunk) == nullptr) return kResultNoMemory;

    BlockTransform transform(c.method, false, w);
    std::uint32_t checksum = 0;
    const int run =
        DecipherChunks(*this, transform, chunk.data(), c.dataLength, c.plainSize, true, true, checksum, ReadFrom(input),
                       [&output](const std::uint8_t* data, std::size_t, std::size_t plain) {
                           return plain == 0 || output.Write(data, plain) ? kResultOk : kResultWriteFailed;
                       });
    if (run != kResultOk) return run;
    return checksum == c.storedChecksum ? kResultOk : kResultDamaged;
}

int TKV_Pwd::VerifyFile(const std::string& fileName)
{
#if defined(KELVANE_TEST_SEAMS)
    const testseams::FaultScope faults(*this);
#endif
    BlocksDone = 0;
    BlocksTotal = 0;
    source_.reset();
    sourceEncrypted_ = true;
    SourceFile source;
    if (!source.Open(fileName)) return source.NotRegular() ? kResultNotRegularFile : kResultCannotOpen;

    Workspace w;
    OpenedContainer c;
    if (const int opened = OpenContainer(source, Password, PwdLength, w, c, true); opened != kResultOk) return opened;

    SecretBytes chunk;
    if (AllocateChunk(chunk) == nullptr) return kResultNoMemory;

    BlockTransform transform(c.method, false, w);
    std::uint32_t checksum = 0;
    const int run =
        DecipherChunks(*this, transform, chunk.data(), c.dataLength, c.plainSize, true, true, checksum,
                       ReadFrom(source), [](const std::uint8_t*, std::size_t, std::size_t) { return kResultOk; });
    if (run != kResultOk) return run;

    FileIdentity read;
    if (!source.UnchangedSinceOpen(read)) return kResultCryptedChanged;
    return checksum == c.storedChecksum ? kResultOk : kResultDamaged;
}

int TKV_Pwd::RekeyFile(const std::string& fileName, const SecretBytes& newPassword, int newMethod)
{
#if defined(KELVANE_TEST_SEAMS)
    const testseams::FaultScope faults(*this);
#endif
    BlocksDone = 0;
    BlocksTotal = 0;
    source_.reset();
    sourceEncrypted_ = true;
    const MethodInfo* info = FindMethod(newMethod);
    if (info == nullptr) return kResultUnknownMethod;
    if (newPassword.empty()) return kResultNoPassword;

    SourceFile source;
    if (!source.Open(fileName)) return source.NotRegular() ? kResultNotRegularFile : kResultCannotOpen;
    // A rename gives the new container this name only; the others would keep the old password.
    if (source.LinkCount() > 1) return kResultHasOtherNames;

    // The new container is written beside the old one and takes its name only at the end.
    ReplacementFile output;
    if (!output.Open(source.ItsFolder(), source.Name(), false)) return kResultCannotCreate;
    GiveOwnerOf(output, source);

    Workspace w;
    OpenedContainer c;
    if (const int opened = OpenContainer(source, Password, PwdLength, w, c, true); opened != kResultOk) return opened;

    SecretBytes chunk;
    if (AllocateChunk(chunk) == nullptr) return kResultNoMemory;

    Workspace fresh;
    const int keyLength = DeriveKey(newMethod, newPassword.data(), static_cast<int>(newPassword.size()), fresh.key);
    if (!WriteHeader(output, info->magic, info->headerLength,
                     {static_cast<std::uint32_t>(c.plainSize), 0, KeyCheck(fresh.key, keyLength)}))
        return kResultWriteFailed;

    BlockTransform decipher(c.method, false, w);
    BlockTransform encipher(newMethod, true, fresh);
    // The plain data is the same, so the checksum the old container is checked against is the new
    // one's. It is summed in the enciphering loop, as an encryption sums it: there its chain of
    // lookups overlaps the cipher's chain between blocks and costs almost nothing, where a thread
    // of its own would cost a copy of every chunk.
    std::uint32_t checksum = 0;
    const auto reseal = [&](std::uint8_t* data, std::size_t length, std::size_t plain) {
        // The last plain bytes share a block with the padding: summed after the blocks before them.
        const std::size_t wholeBlocks = plain / 8;
        MoveBytes(fresh.tail, data + 8 * wholeBlocks, static_cast<long long>(plain % 8));
        // The padding is made anew, as the writer makes it, not carried over from the old container.
        std::memset(data + plain, 0, length - plain);
        encipher.Apply(data, length / 8, checksum, wholeBlocks);
        checksum = UpdateChecksum(checksum, fresh.tail, plain % 8);
        return output.WriteAll(data, length) ? kResultOk : kResultWriteFailed;
    };
    if (const int run = DecipherChunks(*this, decipher, chunk.data(), c.dataLength, c.plainSize, false, true, checksum,
                                       ReadFrom(source), reseal);
        run != kResultOk)
        return run;
    // A container of its header alone gets the block of padding every container we write has.
    if (c.dataLength == 0 && reseal(chunk.data(), 8, 0) != kResultOk) return kResultWriteFailed;

    // Until the rename the old container must be the very file read, unchanged, and intact.
    FileIdentity read;
    if (!source.UnchangedSinceOpen(read) || !source.StillNamed()) return kResultCryptedChanged;
    if (checksum != c.storedChecksum) return kResultDamaged;

    if (!WriteHeaderChecksum(output, checksum)) return kResultWriteFailed;
#if defined(_WIN32)
    // Checked above, let go now: the rename below cannot replace a file that is still open here.
    source.Close();
#endif
    return Place(output, true, source.Mode());
}
