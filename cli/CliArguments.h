// SPDX-License-Identifier: GPL-3.0-or-later
// kelvane-cli's command line, read into options without printing anything: GNU syntax through
// getopt_long (bundled short options, --name=value, unambiguous prefixes of long names, "--").
#pragma once

#include "engine/container/Keys.h"

#include <optional>
#include <string>
#include <vector>

// One job per core, as far as the system tells them (at least 1, at most 256).
int DefaultJobs();

enum class ProgressMode
{
    Auto, // on a terminal, for runs of several files
    On,
    Off,
};

struct Options
{
    std::string command;
    int method = kMethodIdea;
    bool methodGiven = false; // rekey keeps each container's method without it
    std::optional<std::string> passwordFile;
    bool keep = false;
    bool force = false;
    bool recursive = false;
    int jobs = DefaultJobs();
    std::optional<std::string> keyfile;
    std::optional<std::string> masterPasswordFile;
    std::optional<std::string> newPasswordFile; // rekey
    std::optional<std::string> output;          // -o: one input to this file, or "-" for standard output
    bool quiet = false;
    bool verbose = false;
    ProgressMode progress = ProgressMode::Auto;
    std::vector<std::string> files; // "-" stands for standard input
    // "keys": list, remove or prune; the names to remove are in `files`.
    std::string keysAction;

    // The input is standard input ("-", alone).
    bool FromStandardInput() const { return files.size() == 1 && files.front() == "-"; }
    // The result goes to one named file or standard output rather than beside each input.
    bool Streams() const { return output.has_value() || FromStandardInput() || command == "cat"; }
};

// The options a command may take, one bit each.
enum OptionBit : unsigned
{
    kOptMethod = 1u << 0,
    kOptPasswordFile = 1u << 1,
    kOptNewPasswordFile = 1u << 2,
    kOptKeep = 1u << 3,
    kOptForce = 1u << 4,
    kOptRecursive = 1u << 5,
    kOptJobs = 1u << 6,
    kOptKeyfile = 1u << 7,
    kOptMasterPasswordFile = 1u << 8,
    kOptOutput = 1u << 9,
    kOptQuiet = 1u << 10,
    kOptVerbose = 1u << 11,
    kOptProgress = 1u << 12, // --progress and --no-progress
};

// One row per option: what the help, the parser and the completion tests know of it.
struct OptionSpec
{
    OptionBit bit;
    const char* longName; // without "--"
    char shortName;       // 0: none
    const char* argument; // its placeholder in the help; null: the option takes none
    const char* help;     // lines of the option's help, without indentation
};
const std::vector<OptionSpec>& AllOptions();

enum class CliParseOutcome
{
    Run,
    Help, // the general help, or the command's own when `command` is set
    Version,
    Usage, // a usage error, told by Error in one line
};

struct CliParse
{
    CliParseOutcome Outcome = CliParseOutcome::Run;
    std::string Error;
};

// The method named by "idea", "des", "3xdes" (any letter case) or a code from 0 to 4.
std::optional<int> ParseMethod(const std::string& text);

// The arguments without the program name. `options` is filled as far as the arguments go. Not
// reentrant: getopt_long keeps its state in globals.
CliParse ParseCliArguments(const std::vector<std::string>& args, Options& options);
