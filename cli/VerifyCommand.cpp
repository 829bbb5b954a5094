// SPDX-License-Identifier: GPL-3.0-or-later
// kelvane-cli verify: each container deciphered in memory and checked; nothing written.
#include "CheckRun.h"
#include "Commands.h"

int RunVerify(const Options& options)
{
    return RunChecks(options);
}
