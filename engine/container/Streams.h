// SPDX-License-Identifier: GPL-3.0-or-later
// Data the engine reads or writes through its caller rather than under a name it opens itself:
// standard input held in memory, standard output, an output file the caller made. Plain bytes go
// only where the caller sends them.
#pragma once

#include <cstddef>

// Bytes from their start, of a size known before the first read.
class StreamInput
{
public:
    virtual ~StreamInput() = default;
    virtual long long Size() const = 0;
    // Up to `count` bytes; fewer only at the end or on an error (errno 0 at the end, else the error).
    virtual std::size_t Read(void* data, std::size_t count) = 0;
    bool ReadExactly(void* data, std::size_t count) { return Read(data, count) == count; }
    // Back to the first byte; false when that cannot be done.
    virtual bool Rewind() = 0;
};

class StreamOutput
{
public:
    virtual ~StreamOutput() = default;
    // All `count` bytes, or false.
    virtual bool Write(const void* data, std::size_t count) = 0;
    // True when bytes already written can be written again (a file; not a pipe or a terminal).
    virtual bool CanWriteAt() const { return false; }
    // Writes at `offset` from the first byte written, without moving on; false when it cannot.
    virtual bool WriteAt(const void* /*data*/, std::size_t /*count*/, long long /*offset*/) { return false; }
};
