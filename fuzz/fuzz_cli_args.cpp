// SPDX-License-Identifier: GPL-3.0-or-later
// kelvane-cli's command line: any arguments (the input split at zero bytes) give a verdict, the same
// one when read again (getopt_long keeps state between calls), and an accepted command line only
// options its command takes and the program can carry out.
#include "cli/CliArguments.h"
#include "cli/Commands.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace {

auto Fields(const Options& o)
{
    return std::tie(o.command, o.method, o.methodGiven, o.passwordFile, o.keep, o.force, o.recursive, o.jobs, o.keyfile,
                    o.masterPasswordFile, o.newPasswordFile, o.output, o.quiet, o.verbose, o.progress, o.files,
                    o.keysAction);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back().push_back(static_cast<char>(data[i]));
    }
    Options options;
    const CliParse parse = ParseCliArguments(args, options);
    Options again;
    const CliParse second = ParseCliArguments(args, again);
    if (second.Outcome != parse.Outcome || second.Error != parse.Error || Fields(again) != Fields(options))
        __builtin_trap();
    if (parse.Outcome == CliParseOutcome::Usage && parse.Error.empty()) __builtin_trap();
    if (parse.Outcome != CliParseOutcome::Run) return 0;

    const Command* command = FindCommand(options.command);
    if (command == nullptr) __builtin_trap();
    const unsigned takes = command->options;
    // Every option given is one the command takes.
    const struct
    {
        bool given;
        unsigned bit;
    } given[] = {
        {options.methodGiven, kOptMethod},
        {options.passwordFile.has_value(), kOptPasswordFile},
        {options.newPasswordFile.has_value(), kOptNewPasswordFile},
        {options.keep, kOptKeep},
        {options.force, kOptForce},
        {options.recursive, kOptRecursive},
        {options.keyfile.has_value(), kOptKeyfile},
        {options.masterPasswordFile.has_value(), kOptMasterPasswordFile},
        {options.output.has_value(), kOptOutput},
        {options.quiet, kOptQuiet},
        {options.verbose, kOptVerbose},
        {options.progress != ProgressMode::Auto, kOptProgress},
    };
    for (const auto& option : given)
        if (option.given && (option.bit & takes) == 0) __builtin_trap();
    if (options.quiet && options.verbose) __builtin_trap();
    if (options.jobs < 1 || options.jobs > 256 || options.method < 0 || options.method > 4) __builtin_trap();
    if (options.masterPasswordFile && !options.keyfile) __builtin_trap();

    if (options.command == "keys") {
        const bool removes = options.keysAction == "remove";
        const bool known = removes || options.keysAction == "list" || options.keysAction == "prune";
        if (!known || !options.keyfile || options.files.empty() == removes) __builtin_trap();
        return 0;
    }
    if (options.files.empty()) __builtin_trap();
    // Standard input gives one thing only: one password, or the data.
    int fromInput = 0;
    for (const auto* file : {&options.passwordFile, &options.newPasswordFile, &options.masterPasswordFile})
        fromInput += *file && **file == "-" ? 1 : 0;
    const bool dataFromInput = std::find(options.files.begin(), options.files.end(), "-") != options.files.end();
    if (fromInput + (dataFromInput ? 1 : 0) > 1) __builtin_trap();
    if (dataFromInput && (options.files.size() != 1 || options.keyfile)) __builtin_trap();
    if (dataFromInput && (takes & kOptOutput) == 0 && options.command != "cat") __builtin_trap();
    // One output takes one input, never a tree.
    if (options.output && (options.files.size() != 1 || options.recursive || options.output->empty())) __builtin_trap();
    return 0;
}
