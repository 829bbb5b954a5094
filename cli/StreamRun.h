// SPDX-License-Identifier: GPL-3.0-or-later
// encrypt, decrypt and cat through pipes: one input (a named file, or standard input held in memory)
// into one output (a new file put in place at the end, or standard output). Nothing plain is
// written to any file but the output the user named.
#pragma once

#include "cli/CliArguments.h"
#include "engine/container/Streams.h"

#include <memory>
#include <string>

// Standard input, held whole before the work, since a container records its plain size before its
// data: in an anonymous memory file (memfd_create; in memory on Windows), or read where it is when it
// already is a regular file. Never a named file.
class HeldInput : public StreamInput
{
public:
    enum class Outcome
    {
        Held,
        TooLarge, // more than the limit came
        Failed,   // errno set
        Stopped,
    };
    HeldInput();
    ~HeldInput() override;
    HeldInput(const HeldInput&) = delete;
    HeldInput& operator=(const HeldInput&) = delete;

    // Takes in all of descriptor `fd` (standard input in the program), at most `limit` bytes.
    Outcome Take(int fd, long long limit);

    long long Size() const override;
    std::size_t Read(void* data, std::size_t count) override;
    bool Rewind() override;

private:
    struct Held;
    std::unique_ptr<Held> held_;
};

// encrypt and decrypt with -o or with "-" as the input.
int RunStreamCrypt(const Options& options);
// cat: each container's plain bytes to standard output.
int RunStreamCat(const Options& options);
