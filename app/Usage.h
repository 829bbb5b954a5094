// SPDX-License-Identifier: GPL-3.0-or-later
// "kelvane --help" and "kelvane --version": answered on standard output before any window or display
// is needed, so that they work from a terminal without a desktop.
#pragma once

#include <cstdio>
#include <string>

// The usage text: the switches and what they do, as the manual page tells them.
std::string UsageText();
// "kelvane VERSION" and a newline.
std::string VersionText();

// When the first argument is "--help", "-h" or "--version", writes the answer to `out` and returns the
// exit status (0, or 1 when it could not be written); otherwise -1 and writes nothing.
int AnswerInformationSwitch(int argc, const char* const* argv, std::FILE* out);
