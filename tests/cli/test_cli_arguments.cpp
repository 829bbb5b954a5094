// SPDX-License-Identifier: GPL-3.0-or-later
// kelvane-cli's parser on its own: argument vectors and what they are read as, in GNU syntax.
#include "cli/CliArguments.h"
#include "cli/Commands.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

// What a case expects: a command and its inputs, and the options it sets, the others left as they are.
struct Expected
{
    Expected(std::string c, std::vector<std::string> f) : command(std::move(c)), files(std::move(f)) {}
    Expected& Method(int m)
    {
        method = m;
        return *this;
    }
    Expected& Password(std::string p)
    {
        passwordFile = std::move(p);
        return *this;
    }
    Expected& Output(std::string o)
    {
        output = std::move(o);
        return *this;
    }
    Expected& Keep()
    {
        keep = true;
        return *this;
    }
    Expected& Force()
    {
        force = true;
        return *this;
    }
    Expected& Recursive()
    {
        recursive = true;
        return *this;
    }
    Expected& Jobs(int n)
    {
        jobs = n;
        return *this;
    }
    Expected& Keyfile(std::string k)
    {
        keyfile = std::move(k);
        return *this;
    }
    Expected& Quiet()
    {
        quiet = true;
        return *this;
    }
    Expected& Verbose()
    {
        verbose = true;
        return *this;
    }
    Expected& Progress(ProgressMode mode)
    {
        progress = mode;
        return *this;
    }

    std::string command;
    std::vector<std::string> files;
    int method = kMethodIdea;
    std::string passwordFile;
    std::string output;
    bool keep = false;
    bool force = false;
    bool recursive = false;
    int jobs = 0; // 0: the default
    std::string keyfile;
    bool quiet = false;
    bool verbose = false;
    ProgressMode progress = ProgressMode::Auto;
};

std::string Joined(const std::vector<std::string>& args)
{
    std::string line;
    for (const std::string& arg : args)
        line += "'" + arg + "' ";
    return line;
}

TEST(CliArguments, GnuSyntaxReadsAsTheLongForm)
{
    const struct
    {
        std::vector<std::string> args;
        Expected expected;
    } cases[] = {
        {{"encrypt", "-rj2", "dir"}, Expected("encrypt", {"dir"}).Recursive().Jobs(2)},
        {{"encrypt", "-r", "-j", "2", "dir"}, Expected("encrypt", {"dir"}).Recursive().Jobs(2)},
        {{"encrypt", "-j2", "-r", "dir"}, Expected("encrypt", {"dir"}).Recursive().Jobs(2)},
        {{"encrypt", "--jobs=3", "--recursive", "dir"}, Expected("encrypt", {"dir"}).Recursive().Jobs(3)},
        {{"encrypt", "--rec", "--jo", "4", "dir"}, Expected("encrypt", {"dir"}).Recursive().Jobs(4)},
        {{"encrypt", "-m", "des", "-p", "pw", "f"}, Expected("encrypt", {"f"}).Method(kMethodDes).Password("pw")},
        {{"encrypt", "-mdes", "-ppw", "f"}, Expected("encrypt", {"f"}).Method(kMethodDes).Password("pw")},
        {{"encrypt", "--method=3xdes", "--password-file=pw", "f"},
         Expected("encrypt", {"f"}).Method(kMethodTripleDes).Password("pw")},
        {{"encrypt", "--meth", "0", "--pass", "pw", "f"}, Expected("encrypt", {"f"}).Method(0).Password("pw")},
        {{"encrypt", "-Kf", "a", "b"}, Expected("encrypt", {"a", "b"}).Keep().Force()},
        {{"encrypt", "a", "--keep", "b", "--force"}, Expected("encrypt", {"a", "b"}).Keep().Force()},
        {{"encrypt", "-fp", "pw", "a"}, Expected("encrypt", {"a"}).Force().Password("pw")},
        {{"encrypt", "-p", "pw", "-o", "-", "-"}, Expected("encrypt", {"-"}).Password("pw").Output("-")},
        {{"encrypt", "-o-", "-"}, Expected("encrypt", {"-"}).Output("-")},
        {{"encrypt", "--output=out.cry", "in"}, Expected("encrypt", {"in"}).Output("out.cry")},
        {{"decrypt", "--out", "plain", "in.cry"}, Expected("decrypt", {"in.cry"}).Output("plain")},
        {{"encrypt", "--", "-f", "--keep"}, Expected("encrypt", {"-f", "--keep"})},
        {{"encrypt", "-K", "--", "-"}, Expected("encrypt", {"-"}).Keep()},
        {{"decrypt", "-D", "db", "x.cry"}, Expected("decrypt", {"x.cry"}).Keyfile("db")},
        {{"decrypt", "--keyf=db", "x.cry"}, Expected("decrypt", {"x.cry"}).Keyfile("db")},
        {{"cat", "-p", "pw", "a.cry", "b.cry"}, Expected("cat", {"a.cry", "b.cry"}).Password("pw")},
        {{"cat", "-"}, Expected("cat", {"-"})},
        {{"encrypt", "-q", "f"}, Expected("encrypt", {"f"}).Quiet()},
        {{"encrypt", "-q", "-v", "f"}, Expected("encrypt", {"f"}).Verbose()},
        {{"wipe", "-v", "f"}, Expected("wipe", {"f"}).Verbose()},
        {{"encrypt", "--no-progress", "f"}, Expected("encrypt", {"f"}).Progress(ProgressMode::Off)},
        {{"encrypt", "--progress", "f"}, Expected("encrypt", {"f"}).Progress(ProgressMode::On)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        Options options;
        const CliParse parse = ParseCliArguments(c.args, options);
        ASSERT_EQ(parse.Outcome, CliParseOutcome::Run) << parse.Error;
        const Expected& e = c.expected;
        EXPECT_EQ(options.command, e.command);
        EXPECT_EQ(options.files, e.files);
        EXPECT_EQ(options.method, e.method);
        EXPECT_EQ(options.passwordFile.value_or(""), e.passwordFile);
        EXPECT_EQ(options.output.value_or(""), e.output);
        EXPECT_EQ(options.keep, e.keep);
        EXPECT_EQ(options.force, e.force);
        EXPECT_EQ(options.recursive, e.recursive);
        EXPECT_EQ(options.jobs, e.jobs == 0 ? DefaultJobs() : e.jobs);
        EXPECT_EQ(options.keyfile.value_or(""), e.keyfile);
        EXPECT_EQ(options.quiet, e.quiet);
        EXPECT_EQ(options.verbose, e.verbose);
        EXPECT_EQ(options.progress, e.progress);
    }
}

TEST(CliArguments, KeysTakesItsActionFirst)
{
    Options options;
    ASSERT_EQ(ParseCliArguments({"keys", "remove", "-D", "db", "a", "b"}, options).Outcome, CliParseOutcome::Run);
    EXPECT_EQ(options.keysAction, "remove");
    EXPECT_EQ(options.files, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(options.keyfile.value_or(""), "db");
}

TEST(CliArguments, HelpAndVersion)
{
    const struct
    {
        std::vector<std::string> args;
        CliParseOutcome outcome;
        std::string command; // the command whose help alone is asked for
    } cases[] = {
        {{"--help"}, CliParseOutcome::Help, ""},
        {{"-h"}, CliParseOutcome::Help, ""},
        {{"--he"}, CliParseOutcome::Help, ""},
        {{"--version"}, CliParseOutcome::Version, ""},
        {{"-V"}, CliParseOutcome::Version, ""},
        {{"decrypt", "--help"}, CliParseOutcome::Help, "decrypt"},
        {{"decrypt", "-h", "x.cry"}, CliParseOutcome::Help, "decrypt"},
        {{"info", "--help"}, CliParseOutcome::Help, "info"},
        {{"keys", "--help"}, CliParseOutcome::Help, "keys"},
        {{"encrypt", "-rh"}, CliParseOutcome::Help, "encrypt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        Options options;
        EXPECT_EQ(ParseCliArguments(c.args, options).Outcome, c.outcome);
        EXPECT_EQ(options.command, c.command);
    }
}

TEST(CliArguments, UsageErrorsSayWhatWasWrong)
{
    const struct
    {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{}, "no command given"},
        {{"frob"}, "unknown command 'frob'"},
        {{"-r", "encrypt", "d"}, "a command must come first, not the option '-r'"},
        {{"encrypt"}, "no file given"},
        {{"encrypt", "-x", "f"}, "invalid option -- 'x'"},
        {{"encrypt", "-rx", "f"}, "invalid option -- 'x'"},
        {{"encrypt", "--bogus", "f"}, "unrecognized option '--bogus'"},
        {{"encrypt", "--ke", "f"}, "option '--ke' is ambiguous; possibilities: '--keep' '--keyfile'"},
        {{"encrypt", "--keep=yes", "f"}, "option '--keep' takes no value"},
        {{"encrypt", "f", "-m"}, "option '-m' needs METHOD"},
        {{"encrypt", "f", "--method"}, "option '--method' needs METHOD"},
        {{"encrypt", "-m", "rot13", "f"}, "unknown method 'rot13' (idea, des, 3xdes or 0-4)"},
        {{"encrypt", "-j0", "f"}, "--jobs takes a number from 1 to 256, not '0'"},
        {{"encrypt", "-j", "x", "f"}, "--jobs takes a number from 1 to 256, not 'x'"},
        {{"decrypt", "-m", "des", "f.cry"}, "decrypt does not take -m (--method)"},
        {{"decrypt", "--method", "des", "f.cry"}, "decrypt does not take --method"},
        {{"info", "--keep", "f"}, "info does not take --keep"},
        {{
             "verify",
             "-",
         },
         "verify cannot take standard input ('-'); name the files"},
        {{"encrypt", "-", "f"}, "standard input ('-') must be the only input when it is one"},
        {{"encrypt", "-p", "-", "-"},
         "standard input cannot give both the data and a password; use a password file or the terminal"},
        {{"encrypt", "-D", "db", "-"},
         "--keyfile needs named files: standard input has no name to store a password under"},
        {{"encrypt", "-o", "x.cry", "a", "b"}, "--output takes one input; 2 were given"},
        {{"encrypt", "-r", "-o", "x.cry", "d"}, "--output cannot be used with --recursive"},
        {{"encrypt", "-D", "db", "-o", "x.cry", "a"},
         "--keyfile cannot be used with encrypt --output: the password would be stored under a name that is not the "
         "container's"},
        {{"encrypt", "-M", "m", "f"}, "--master-password-file needs --keyfile"},
        {{"keys", "list"}, "keys list needs --keyfile DB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        Options options;
        const CliParse parse = ParseCliArguments(c.args, options);
        EXPECT_EQ(parse.Outcome, CliParseOutcome::Usage);
        EXPECT_EQ(parse.Error, c.error);
    }
}

// The synopsis of each command lists every option it takes, and the general help every command.
TEST(CliArguments, TheSynopsisListsEveryOption)
{
    const std::string help = GeneralHelp();
    for (const Command& command : AllCommands()) {
        SCOPED_TRACE(command.name);
        const std::string synopsis = CommandSynopsis(command);
        EXPECT_NE(help.find(synopsis.substr(0, synopsis.find('\n'))), std::string::npos);
        for (std::size_t at = 0, end = 0; at < synopsis.size(); at = end + 1) {
            end = std::min(synopsis.find('\n', at), synopsis.size());
            EXPECT_LE(end - at, 80u) << synopsis;
        }
        for (const OptionSpec& spec : AllOptions()) {
            if ((spec.bit & command.options) == 0) continue;
            const std::string shown =
                spec.shortName != 0 ? std::string("-") + spec.shortName : std::string("--") + spec.longName;
            const bool listed = synopsis.find("[" + shown) != std::string::npos ||
                                synopsis.find(" " + shown + " ") != std::string::npos;
            EXPECT_TRUE(listed) << shown;
            EXPECT_NE(CommandHelp(command).find(std::string("--") + spec.longName), std::string::npos) << spec.longName;
        }
    }
    EXPECT_NE(CommandSynopsis(*FindCommand("encrypt")).find("[-j N]"), std::string::npos);
}

} // namespace
