// SPDX-License-Identifier: GPL-3.0-or-later
// The file passwords of a kelvane-cli run: from a password file, standard input or the terminal,
// held to the length rule of the method.
#pragma once

#include "cli/CliArguments.h"
#include "cli/PasswordInput.h"
#include "passwords/PasswordLimits.h"

#include <optional>
#include <string>

// The message for a password that breaks `limits`, with the limit; `method` (a code, or -1) names the
// method whose limit it is. Empty when the password is fine.
std::string PasswordProblem(const PasswordLimits& limits, const std::string& password, int method);

// A password from `file` (a path or "-") or else the terminal, as `label` ("the password", "the new
// password") held to `limits` of `method`, asked twice on the terminal when `twice`. Nullopt after
// the user was told why.
std::optional<SecretText> ReadPassword(const std::optional<std::string>& file, const PasswordLimits& limits, int method,
                                       const std::string& label, bool twice);

// The run's file password: the rule of the method when encrypting, the widest when decrypting.
std::optional<SecretText> ObtainPassword(const Options& options, bool encrypting);
