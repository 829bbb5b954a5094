// SPDX-License-Identifier: GPL-3.0-or-later
// kelvane-cli verify: each container deciphered in memory and checked; nothing written.
#include "cli/CheckRun.h"
#include "cli/Commands.h"

int RunVerify(const Options& options)
{
    return RunChecks(options);
}
