// SPDX-License-Identifier: GPL-3.0-or-later
// kelvane-cli encrypt: each file into FILE.cry beside it, or one input through -o or standard input.
#include "cli/Commands.h"
#include "cli/CryptRun.h"
#include "cli/StreamRun.h"

int RunEncrypt(const Options& options)
{
    return options.Streams() ? RunStreamCrypt(options) : RunCrypt(options);
}
