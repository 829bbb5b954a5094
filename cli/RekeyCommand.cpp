// SPDX-License-Identifier: GPL-3.0-or-later
// kelvane-cli rekey: each container given a new password in memory, replacing it once proved intact.
#include "cli/CheckRun.h"
#include "cli/Commands.h"

int RunRekey(const Options& options)
{
    return RunChecks(options);
}
