// SPDX-License-Identifier: GPL-3.0-or-later
// The chunk loops every file here is enciphered and deciphered with, the container's and the
// password database's alike: data in chunks of kChunkLength bytes, padded to whole blocks, the
// checksum summed in the same pass, the header written first and its checksum field last.
#pragma once

#include "engine/ResultCodes.h"
#include "engine/cipher/WideCiphers.h"
#include "engine/cipher/des/Des.h"
#include "engine/cipher/idea/Idea.h"
#include "engine/container/Blocks.h"
#include "engine/container/Checksum.h"
#include "engine/container/ChecksumThread.h"
#include "engine/container/Container.h"
#include "engine/container/Keys.h"
#include "engine/container/TKV_Pwd.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

class ReplacementFile;

// Everything secret one call holds; cleared on every way out of the call.
struct Workspace
{
    std::uint8_t key[kMaxKeyLength] = {};
    std::uint8_t chain[8] = {};
    std::uint8_t tail[8] = {}; // the last plain bytes of a file, which share a block with padding
    DesSchedule des[3] = {};
    IdeaKeySchedule idea = {};
    IdeaKeySchedule ideaInverse = {};
    DesSliceKeys slice = {};
    ~Workspace() { SecureZero(this, sizeof *this); }
};

// Applies one method's cipher, keyed from `w.key`, to whole blocks of a chunk in the given direction;
// the chain starts at eight zero bytes.
class BlockTransform
{
public:
    BlockTransform(int method, bool encipher, Workspace& w);

    // Transforms `blocks` blocks in place; the plain side of the first `summed` of them is added to
    // `checksum` (before enciphering, after deciphering).
    void Apply(std::uint8_t* data, std::size_t blocks, std::uint32_t& checksum, std::size_t summed);

private:
    template <bool chained, class Cipher, class Wide>
    void Run(const Cipher& cipher, const Wide& wide, std::uint8_t* data, std::size_t blocks, std::uint32_t& checksum,
             std::size_t summed);

    int method_;
    bool encipher_;
    Workspace& w_;
};

// Writes the first `headerLength` bytes of a header: `magic` (four bytes), then the fields, the
// checksum field 0 until WriteHeaderChecksum. False when the write failed.
bool WriteHeader(ReplacementFile& output, const char* magic, int headerLength, const HeaderFields& fields);
// Writes the checksum into the header's field, once the data is through.
bool WriteHeaderChecksum(ReplacementFile& output, std::uint32_t checksum);

// The loops report to the engine object they work for: the blocks to do and done (BlocksTotal,
// BlocksDone), its stop flag tested before every chunk, and its ProcessMessages called after every
// chunk when `pump` is set.

// Enciphers `plainLength` bytes, taken through `read(data, count)` (false on failure), padded with
// zeros to PaddedDataLength, chunk by chunk, and hands every chunk to `write(data, count)` (false on
// failure). `checksum` (from 0) sums the plain bytes, or with `sumPadding` the padded data. 0,
// kResultReadFailed, kResultAborted or kResultWriteFailed.
template <class Read, class Write>
int EncipherChunks(TKV_Pwd& pwd, BlockTransform& transform, Workspace& w, std::uint8_t* chunk, long long plainLength,
                   bool sumPadding, bool pump, std::uint32_t& checksum, Read&& read, Write&& write)
{
    const long long dataLength = PaddedDataLength(plainLength);
    const long long chunks = dataLength / static_cast<long long>(kChunkLength) + 1;
    pwd.BlocksTotal = static_cast<std::int32_t>(dataLength / 8);
    checksum = 0;

    for (long long c = 0; c < chunks; ++c) {
        const long long start = c * static_cast<long long>(kChunkLength);
        const auto length = static_cast<std::size_t>(std::min<long long>(kChunkLength, dataLength - start));
        const auto plain =
            static_cast<std::size_t>(std::clamp<long long>(plainLength - start, 0, static_cast<long long>(length)));
        if (plain > 0 && !read(chunk, plain)) return kResultReadFailed;
        const std::size_t blocks = length / 8;
        // Whole plain blocks are summed inside the cipher loop, where the checksum's chain overlaps
        // the cipher's (on another thread it would cost more in copies than it saves); the last
        // few plain bytes share a block with the padding, so keep them to sum after the blocks
        // before them.
        const std::size_t wholeBlocks = sumPadding ? blocks : plain / 8;
        const std::size_t tail = sumPadding ? 0 : plain % 8;
        MoveBytes(w.tail, chunk + 8 * wholeBlocks, static_cast<long long>(tail));
        // Padding is whatever the buffer holds after the data; zero it so no stale bytes leak.
        std::memset(chunk + plain, 0, length - plain);
        if (blocks > 0 && pwd.Stopped()) {
            std::uint32_t unused = 0;
            transform.Apply(chunk, 1, unused, 0);
            ++pwd.BlocksDone;
            return kResultAborted;
        }
        transform.Apply(chunk, blocks, checksum, wholeBlocks);
        checksum = UpdateChecksum(checksum, w.tail, tail);
        pwd.BlocksDone += static_cast<std::int32_t>(blocks);
        if (length > 0 && !write(chunk, length)) return kResultWriteFailed;
        if (pump && pwd.ProcessMessages) pwd.ProcessMessages();
    }
    return kResultOk;
}

// Deciphers `dataLength` bytes, taken through `read(data, count)` (false on failure), chunk by
// chunk and, with `sum`, sums its first `plainLength` bytes into `checksum` (on a second thread for
// a large file); a tail shorter than a block stays as read (and is summed so). Hands every chunk to
// `sink(data, length, plain)`: `length` bytes deciphered, the first `plain` of them the data summed.
// Without `sum` the sink may add to `checksum` itself. 0, kResultReadFailed, kResultAborted, or a
// failure the sink returns.
template <class Read, class Sink>
int DecipherChunks(TKV_Pwd& pwd, BlockTransform& transform, std::uint8_t* chunk, long long dataLength,
                   long long plainLength, bool sum, bool pump, std::uint32_t& checksum, Read&& read, Sink&& sink)
{
    // Below this much data a second thread for the checksum costs more than it saves.
    constexpr long long kChecksumThreadFrom = 256 * 1024;
    const long long chunks = dataLength / static_cast<long long>(kChunkLength) + 1;
    pwd.BlocksTotal = static_cast<std::int32_t>(dataLength / 8);
    checksum = 0;
    ChecksumThread aside(sum && dataLength >= kChecksumThreadFrom);

    for (long long n = 0; n < chunks; ++n) {
        const long long start = n * static_cast<long long>(kChunkLength);
        const auto length = static_cast<std::size_t>(std::min<long long>(kChunkLength, dataLength - start));
        if (length > 0 && !read(chunk, length)) return kResultReadFailed;
        const std::size_t blocks = length / 8;
        const auto plain =
            static_cast<std::size_t>(std::clamp<long long>(plainLength - start, 0, static_cast<long long>(length)));
        if (blocks > 0 && pwd.Stopped()) {
            std::uint32_t unused = 0;
            transform.Apply(chunk, 1, unused, 0);
            ++pwd.BlocksDone;
            return kResultAborted;
        }
        // Summed by the checksum thread, or here: whole blocks in the cipher loop, then the rest.
        const std::size_t wholeBlocks = aside.Running() || !sum ? 0 : plain / 8;
        transform.Apply(chunk, blocks, checksum, wholeBlocks);
        if (aside.Running())
            aside.Add(chunk, plain);
        else if (sum)
            checksum = UpdateChecksum(checksum, chunk + 8 * wholeBlocks, plain % 8);
        pwd.BlocksDone += static_cast<std::int32_t>(blocks);
        if (const int sunk = sink(chunk, length, plain); sunk != kResultOk) return sunk;
        if (pump && pwd.ProcessMessages) pwd.ProcessMessages();
    }
    if (aside.Running()) checksum = aside.Finish();
    return kResultOk;
}
