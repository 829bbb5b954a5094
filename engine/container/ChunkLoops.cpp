// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/container/ChunkLoops.h"

#include "engine/ByteOrder.h"
#include "engine/container/Cbc.h"
#include "engine/fs/FileSystem.h"

BlockTransform::BlockTransform(int method, bool encipher, Workspace& w) : method_(method), encipher_(encipher), w_(w)
{
    switch (method) {
    case kMethodDesEcb:
    case kMethodDesTyped:
        // The same cipher as the bit-serial routine, made once for the whole file.
        DesMakeSchedule(w.des[0], w.key, encipher ? 0 : 1);
        DesSliceKeysMake(w.slice, w.des[0]);
        break;
    case kMethodIdea:
        IdeaExpandKey(w.key, w.idea);
        if (!encipher) IdeaInvertKey(w.idea, w.ideaInverse);
        break;
    case kMethodDes:
        DesMakeSchedule(w.des[0], w.key, encipher ? 0 : 1);
        DesSliceKeysMake(w.slice, w.des[0]);
        break;
    case kMethodTripleDes:
        // Encipher: K1 enc, K2 dec, K3 enc. Decipher: K3 dec, K2 enc, K1 dec.
        DesMakeSchedule(w.des[0], w.key + (encipher ? 0 : 16), encipher ? 0 : 1);
        DesMakeSchedule(w.des[1], w.key + 8, encipher ? 1 : 0);
        DesMakeSchedule(w.des[2], w.key + (encipher ? 16 : 0), encipher ? 0 : 1);
        DesSliceKeysMake(w.slice, w.des[0], w.des[1], w.des[2]);
        break;
    default:
        break;
    }
    ZeroBlock(w.chain);
}

// Enciphering with the one-block `cipher` (its direction), deciphering with `wide`.
template <bool chained, class Cipher, class Wide>
void BlockTransform::Run(const Cipher& cipher, const Wide& wide, std::uint8_t* data, std::size_t blocks,
                         std::uint32_t& checksum, std::size_t summed)
{
    if (encipher_)
        EncipherBlocks<chained>(cipher, w_.chain, data, blocks, checksum, summed);
    else
        DecipherBlocksWide<chained>(wide, w_.chain, data, blocks, checksum, summed);
}

void BlockTransform::Apply(std::uint8_t* data, std::size_t blocks, std::uint32_t& checksum, std::size_t summed)
{
    switch (method_) {
    // Without a chain (ECB both ways, CBC deciphering) all blocks go through at once.
    case kMethodDesEcb:
        if (encipher_)
            EncipherBlocksWide(WideDes{&w_.slice}, data, blocks, checksum, summed);
        else
            DecipherBlocksWide<false>(WideDes{&w_.slice}, w_.chain, data, blocks, checksum, summed);
        break;
    case kMethodDesTyped:
        // The table DES computes the same cipher as the bit-serial one, which rebuilds its
        // schedule for every block.
        Run<true>(TableDesCipher{&w_.des[0]}, WideDes{&w_.slice}, data, blocks, checksum, summed);
        break;
    case kMethodIdea:
        Run<true>(IdeaCipher{&w_.idea}, WideIdea{&w_.ideaInverse}, data, blocks, checksum, summed);
        break;
    case kMethodDes:
        Run<true>(TableDesCipher{&w_.des[0]}, WideDes{&w_.slice}, data, blocks, checksum, summed);
        break;
    case kMethodTripleDes:
        Run<true>(TripleDesCipher{&w_.des[0], &w_.des[1], &w_.des[2]}, WideDes{&w_.slice}, data, blocks, checksum,
                  summed);
        break;
    default:
        break;
    }
}

bool WriteHeader(ReplacementFile& output, const char* magic, int headerLength, const HeaderFields& fields)
{
    std::uint8_t header[kLongHeaderLength] = {};
    std::memcpy(header, magic, 4);
    PutHeaderFields(header, fields);
    return output.WriteAll(header, static_cast<std::size_t>(std::min(headerLength, kLongHeaderLength)));
}

bool WriteHeaderChecksum(ReplacementFile& output, std::uint32_t checksum)
{
    std::uint8_t stored[4];
    PutLe32(stored, checksum);
    return output.WriteAt(stored, 4, kHeaderChecksumOffset);
}
