// SPDX-License-Identifier: GPL-3.0-or-later
// kelvane-cli decrypt: each FILE.cry back into FILE beside it, or one container through -o or
// standard input.
#include "cli/Commands.h"
#include "cli/CryptRun.h"
#include "cli/StreamRun.h"

int RunDecrypt(const Options& options)
{
    return options.Streams() ? RunStreamCrypt(options) : RunCrypt(options);
}
