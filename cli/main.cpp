// SPDX-License-Identifier: GPL-3.0-or-later
// kelvane-cli: the headless companion of the Kelvane window, for scripts and servers. Each command
// is a row of the table in Commands.cpp and a file of its own.
#include "cli/CliArguments.h"
#include "cli/Commands.h"
#include "cli/Terminal.h"

#include <cstdio>
#include <string>
#include <vector>

#if defined(_WIN32)
#include "cli/WindowsConsole.h"
#endif

#ifndef KELVANE_VERSION
#define KELVANE_VERSION "unknown"
#endif

int main(int argc, char** argv)
{
#if defined(_WIN32)
    // argv holds the names in the ANSI code page; the UTF-16 command line holds them all.
    const std::vector<std::string> args = Utf8Arguments();
    UseUtf8Console();
    static_cast<void>(argc);
    static_cast<void>(argv);
#else
    const std::vector<std::string> args(argv + 1, argv + argc);
#endif
    Options options;
    const CliParse parse = ParseCliArguments(args, options);
    const Command* command = FindCommand(options.command);
    switch (parse.Outcome) {
    case CliParseOutcome::Run:
        break;
    case CliParseOutcome::Help:
        std::fputs((command != nullptr ? CommandHelp(*command) : GeneralHelp()).c_str(), stdout);
        return kExitOk;
    case CliParseOutcome::Version:
        std::printf("kelvane-cli %s\n", KELVANE_VERSION);
        return kExitOk;
    case CliParseOutcome::Usage:
        std::fprintf(stderr, "kelvane-cli: %s\nTry 'kelvane-cli --help'.\n", parse.Error.c_str());
        return kExitUsage;
    }

    InstallStopHandlers();
    SetLoudness(options.quiet ? Loudness::Quiet : options.verbose ? Loudness::Verbose : Loudness::Normal);
    const int status = command->run(options);
    std::fflush(stdout);
    return ExitStatusAfterStop(status);
}
