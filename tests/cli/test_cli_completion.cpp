// SPDX-License-Identifier: GPL-3.0-or-later
// The completion of kelvane-cli in bash, zsh and fish: loaded by each shell, offering the commands,
// every option each command takes (from the program's own table) and containers where containers go.
#include "cli/CliArguments.h"
#include "cli/Commands.h"

#include "tests/engine/FileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

using namespace filetest;

const std::string kDir = KELVANE_COMPLETION_DIR;

struct Shell
{
    int status = -1;
    std::string out;
};

// `command` run by sh in `cwd`, its standard output and exit status.
Shell RunShell(const std::string& command, const std::string& cwd)
{
    Shell shell;
    FILE* pipe = ::popen(("cd '" + cwd + "' && " + command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return shell;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        shell.out.append(buffer, n);
    const int status = ::pclose(pipe);
    shell.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return shell;
}

bool Have(const std::string& shell)
{
    return RunShell("command -v " + shell + " >/dev/null", "/").status == 0;
}

std::string FileText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What bash's completion offers for the words typed so far (the last one being completed).
std::string BashOffers(const std::string& words, const std::string& cwd)
{
    const std::string script = "source '" + kDir + "/kelvane-cli.bash'\nCOMP_WORDS=(" + words +
                               ")\nCOMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n_kelvane_cli\n"
                               "printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort\n";
    const TempDir scripts("completion-script");
    const std::string path = scripts / "complete.bash";
    std::ofstream(path) << script;
    return RunShell("bash '" + path + "'", cwd).out;
}

TEST(CliCompletion, BashLoadsItAndOffersCommandsOptionsAndContainers)
{
    TempDir dir("completion");
    WriteBytes(dir / "a.cry", Bytes(1, 1));
    WriteBytes(dir / "B.CRY", Bytes(1, 1));
    WriteBytes(dir / "plain.txt", Bytes(1, 1));
    const Shell loaded =
        RunShell("bash -c \"source '" + kDir + "/kelvane-cli.bash'; complete -p kelvane-cli\"", dir.path());
    EXPECT_EQ(loaded.status, 0) << loaded.out;
    EXPECT_EQ(loaded.out, "complete -F _kelvane_cli kelvane-cli\n");

    EXPECT_EQ(BashOffers("kelvane-cli ''", dir.path()),
              "--help\n--version\ncat\ndecrypt\nencrypt\ninfo\nkeys\nrekey\nverify\nwipe\n");
    EXPECT_EQ(BashOffers("kelvane-cli enc", dir.path()), "encrypt\n");
    EXPECT_EQ(BashOffers("kelvane-cli encrypt -m ''", dir.path()), "0\n1\n2\n3\n3xdes\n4\ndes\nidea\n");
    EXPECT_EQ(BashOffers("kelvane-cli rekey --method=3", dir.path()), "3\n3xdes\n");
    EXPECT_EQ(BashOffers("kelvane-cli decrypt ''", dir.path()), "B.CRY\na.cry\n");
    EXPECT_EQ(BashOffers("kelvane-cli cat -p pw ''", dir.path()), "B.CRY\na.cry\n");
    EXPECT_EQ(BashOffers("kelvane-cli encrypt ''", dir.path()), "B.CRY\na.cry\nplain.txt\n");
    EXPECT_EQ(BashOffers("kelvane-cli keys ''", dir.path()), "list\nprune\nremove\n");
    // Every option each command takes, in both its forms, and no other.
    for (const Command& command : AllCommands()) {
        SCOPED_TRACE(command.name);
        std::string expected = "--help\n";
        std::vector<std::string> offered;
        for (const OptionSpec& spec : AllOptions()) {
            if ((spec.bit & command.options) == 0) continue;
            offered.push_back(std::string("--") + spec.longName);
            if (spec.shortName != 0) offered.push_back(std::string("-") + spec.shortName);
        }
        offered.push_back("--help");
        offered.push_back("-h");
        std::sort(offered.begin(), offered.end());
        std::string lines;
        for (const std::string& option : offered)
            lines += option + "\n";
        EXPECT_EQ(BashOffers(std::string("kelvane-cli ") + command.name + " -", dir.path()), lines);
    }
}

// Each option of the table in the zsh and fish files, under the commands that take it; the shells
// load them when they are there.
TEST(CliCompletion, ZshAndFishKnowEveryOption)
{
    const std::string zsh = FileText(kDir + "/_kelvane-cli");
    const std::string fish = FileText(kDir + "/kelvane-cli.fish");
    for (const OptionSpec& spec : AllOptions()) {
        SCOPED_TRACE(spec.longName);
        EXPECT_NE(zsh.find(std::string("--") + spec.longName), std::string::npos);
        EXPECT_NE(fish.find(std::string("-l ") + spec.longName), std::string::npos);
        if (spec.shortName != 0) {
            EXPECT_NE(zsh.find(std::string("-") + spec.shortName + (spec.argument != nullptr ? "+" : ",")),
                      std::string::npos);
            EXPECT_NE(fish.find(std::string("-s ") + spec.shortName + " -l " + spec.longName), std::string::npos);
        }
    }
    for (const Command& command : AllCommands()) {
        EXPECT_NE(zsh.find(std::string("'") + command.name + ":"), std::string::npos) << command.name;
        EXPECT_NE(fish.find(std::string("-a ") + command.name + " "), std::string::npos) << command.name;
    }

    TempDir dir("completion");
    WriteBytes(dir / "a.cry", Bytes(1, 1));
    WriteBytes(dir / "plain.txt", Bytes(1, 1));
    if (Have("zsh")) {
        const Shell syntax = RunShell("zsh -n '" + kDir + "/_kelvane-cli'", dir.path());
        EXPECT_EQ(syntax.status, 0) << syntax.out;
        // compinit finds it by its #compdef line on the function path.
        const Shell bound =
            RunShell("zsh -fc 'fpath=(" + kDir + " $fpath); autoload -Uz compinit; compinit -u -D; print " +
                         "$_comps[kelvane-cli]'",
                     dir.path());
        EXPECT_EQ(bound.out, "_kelvane-cli\n");
    } else {
        std::printf("zsh is not installed: its completion file was checked by its text only\n");
    }
    if (Have("fish")) {
        const Shell offered =
            RunShell("fish -c \"source '" + kDir + "/kelvane-cli.fish'; complete -C 'kelvane-cli enc'; " +
                         "complete -C 'kelvane-cli decrypt '; complete -C 'kelvane-cli encrypt -m '\"",
                     dir.path());
        EXPECT_EQ(offered.status, 0) << offered.out;
        EXPECT_NE(offered.out.find("encrypt\t"), std::string::npos) << offered.out;
        EXPECT_NE(offered.out.find("a.cry\n"), std::string::npos) << offered.out;
        EXPECT_EQ(offered.out.find("plain.txt"), std::string::npos) << offered.out;
        EXPECT_NE(offered.out.find("3xdes"), std::string::npos) << offered.out;
    } else {
        std::printf("fish is not installed: its completion file was checked by its text only\n");
    }
}

} // namespace
