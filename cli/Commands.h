// SPDX-License-Identifier: GPL-3.0-or-later
// kelvane-cli's commands: one row each in one table (its name, the options it takes, what it works
// on, its help, the function that runs it), one file each (EncryptCommand.cpp, CatCommand.cpp, ...).
#pragma once

#include "cli/CliArguments.h"

#include <string>
#include <string_view>
#include <vector>

struct Command
{
    const char* name;
    unsigned options;                   // OptionBit values
    unsigned required;                  // of those, the ones it cannot do without
    const char* operands;               // what follows the options in the synopsis
    const char* summary;                // one line for the general help
    const char* help;                   // the command's own help, lines without indentation
    int (*run)(const Options& options); // returns the exit status
};

const std::vector<Command>& AllCommands();
// The row of `name`; null when there is none.
const Command* FindCommand(std::string_view name);

// The synopsis of one command, every option it takes listed.
std::string CommandSynopsis(const Command& command);
// `kelvane-cli --help` and `kelvane-cli COMMAND --help`.
std::string GeneralHelp();
std::string CommandHelp(const Command& command);

int RunEncrypt(const Options& options);
int RunDecrypt(const Options& options);
int RunCat(const Options& options);
int RunVerify(const Options& options);
int RunRekey(const Options& options);
int RunInfo(const Options& options);
int RunWipe(const Options& options);
// keys: KeysCommand.h
