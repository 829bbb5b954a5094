// SPDX-License-Identifier: GPL-3.0-or-later
// verify and rekey: each container checked or given a new password in memory, one line each on
// standard output.
#pragma once

#include "cli/CliArguments.h"

// Returns the exit status: 0 when every container was intact (verify) or rekeyed (rekey).
int RunChecks(const Options& options);
