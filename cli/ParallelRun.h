// SPDX-License-Identifier: GPL-3.0-or-later
// encrypt and decrypt on several files at a time (--jobs): the run listed first, workers taking the
// files in turn, and everything told in the order of a run one by one.
#pragma once

#include "cli/CliArguments.h"

#include <chrono>

// Returns the exit status. One password for the run, asked before the first file.
int RunCryptParallel(const Options& options, std::chrono::steady_clock::time_point started);
