// SPDX-License-Identifier: GPL-3.0-or-later
// kelvane-cli's own words for what went wrong with a file: the name first, what failed, the system's
// reason, as command-line tools say it ("notes.txt: cannot open: No such file or directory"). The
// window keeps the messages of the result-code table.
#pragma once

#include <string>

// The line for engine result `code` about `name`; `target` is the file that was being written.
std::string FileProblem(int code, const std::string& name, const std::string& target);

// "PATH: cannot open: REASON", the reason as the system gives it now.
std::string CannotOpen(const std::string& path);
// "PATH: cannot create: REASON".
std::string CannotCreate(const std::string& path);
