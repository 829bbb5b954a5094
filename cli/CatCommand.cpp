// SPDX-License-Identifier: GPL-3.0-or-later
// kelvane-cli cat: each container's plain content to standard output, for reading without a plain
// copy on disk (kelvane-cli cat notes.txt.cry | less).
#include "cli/Commands.h"
#include "cli/StreamRun.h"

int RunCat(const Options& options)
{
    return RunStreamCat(options);
}
