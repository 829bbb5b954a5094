// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliArguments.h"

#include "cli/Commands.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <strings.h>
#include <thread>

namespace {

CliParse Usage(std::string text)
{
    return {CliParseOutcome::Usage, std::move(text)};
}

// getopt_long's value of a long option without a short one: past every character.
constexpr int kLongOnly = 256;

int ValueOf(std::size_t row)
{
    const OptionSpec& spec = AllOptions()[row];
    return spec.shortName != 0 ? static_cast<unsigned char>(spec.shortName) : kLongOnly + static_cast<int>(row);
}

const OptionSpec* SpecOfValue(int value)
{
    const auto& all = AllOptions();
    for (std::size_t row = 0; row < all.size(); ++row)
        if (ValueOf(row) == value) return &all[row];
    return nullptr;
}

// "--name" or "-n", as the option is best known.
std::string Spelled(const OptionSpec& spec)
{
    return std::string("--") + spec.longName;
}

// Why getopt_long refused the long option `arg` ("--name" or "--name=value"), in the words of GNU
// tools: unknown, ambiguous, or not one this command takes.
std::string LongOptionError(const std::string& arg, unsigned takes, const std::string& command)
{
    const std::string name = arg.substr(2, arg.find('=') == std::string::npos ? std::string::npos : arg.find('=') - 2);
    std::vector<const OptionSpec*> matches;
    for (const OptionSpec& spec : AllOptions()) {
        if ((spec.bit & takes) == 0 || std::strncmp(spec.longName, name.c_str(), name.size()) != 0) continue;
        if (name == spec.longName) {
            if (arg.find('=') != std::string::npos && spec.argument == nullptr)
                return "option '--" + name + "' takes no value";
            matches = {&spec};
            break;
        }
        matches.push_back(&spec);
    }
    if (matches.size() > 1) {
        std::string text = "option '--" + name + "' is ambiguous; possibilities:";
        for (const OptionSpec* spec : matches)
            text += " '" + Spelled(*spec) + "'";
        return text;
    }
    if (matches.size() == 1 && arg.find('=') != std::string::npos && matches.front()->argument == nullptr)
        return "option '" + Spelled(*matches.front()) + "' takes no value";
    for (const OptionSpec& spec : AllOptions())
        if (name == spec.longName) return command + " does not take --" + name;
    return "unrecognized option '" + arg.substr(0, arg.find('=')) + "'";
}

std::string ShortOptionError(int option, unsigned takes, const std::string& command)
{
    for (const OptionSpec& spec : AllOptions())
        if (spec.shortName == option && (spec.bit & takes) == 0)
            return command + " does not take -" + std::string(1, static_cast<char>(option)) + " (" + Spelled(spec) +
                   ")";
    return "invalid option -- '" + std::string(1, static_cast<char>(option)) + "'";
}

bool TakesJobs(const std::string& value, int& jobs)
{
    char* end = nullptr;
    const long n = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || n < 1 || n > 256) return false;
    jobs = static_cast<int>(n);
    return true;
}

// The rules between options and inputs that no single option shows.
CliParse CheckCombinations(Options& options, unsigned takes)
{
    const std::string& command = options.command;
    if (command == "keys") {
        if (options.files.empty()) return Usage("keys needs list, remove or prune");
        options.keysAction = options.files.front();
        options.files.erase(options.files.begin());
        if (options.keysAction != "list" && options.keysAction != "remove" && options.keysAction != "prune")
            return Usage("unknown keys command '" + options.keysAction + "' (list, remove or prune)");
        const std::string full = "keys " + options.keysAction;
        if (!options.keyfile) return Usage(full + " needs --keyfile DB");
        if (options.keysAction == "remove" && options.files.empty())
            return Usage("keys remove needs the names to remove");
        if (options.keysAction != "remove" && !options.files.empty())
            return Usage(full + " takes no names ('" + options.files.front() + "')");
    } else if (options.files.empty()) {
        return Usage("no file given");
    }
    if (options.masterPasswordFile && !options.keyfile) return Usage("--master-password-file needs --keyfile");
    int fromInput = 0;
    for (const auto* file : {&options.passwordFile, &options.newPasswordFile, &options.masterPasswordFile})
        fromInput += *file && **file == "-" ? 1 : 0;
    if (fromInput > 1) return Usage("standard input can give only one of the passwords");

    const bool dataFromInput = std::find(options.files.begin(), options.files.end(), "-") != options.files.end();
    if (dataFromInput && (takes & kOptOutput) == 0 && command != "cat")
        return Usage(command + " cannot take standard input ('-'); name the files");
    if (dataFromInput && options.files.size() > 1)
        return Usage("standard input ('-') must be the only input when it is one");
    if (dataFromInput && fromInput > 0)
        return Usage("standard input cannot give both the data and a password; use a password file or the terminal");
    if (dataFromInput && options.keyfile)
        return Usage("--keyfile needs named files: standard input has no name to store a password under");
    if (options.output) {
        if (options.files.size() > 1)
            return Usage("--output takes one input; " + std::to_string(options.files.size()) + " were given");
        if (options.recursive) return Usage("--output cannot be used with --recursive");
        if (options.output->empty()) return Usage("--output needs a file name or '-'");
        if (command == "encrypt" && options.keyfile)
            return Usage("--keyfile cannot be used with encrypt --output: the password would be stored under a "
                         "name that is not the container's");
    }
    if (command == "cat" && options.keyfile && dataFromInput) return Usage("--keyfile needs named containers");
    return {};
}

} // namespace

int DefaultJobs()
{
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 256u));
}

std::optional<int> ParseMethod(const std::string& text)
{
    if (strcasecmp(text.c_str(), "idea") == 0) return kMethodIdea;
    if (strcasecmp(text.c_str(), "des") == 0) return kMethodDes;
    if (strcasecmp(text.c_str(), "3xdes") == 0) return kMethodTripleDes;
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '4') return text[0] - '0';
    return std::nullopt;
}

CliParse ParseCliArguments(const std::vector<std::string>& args, Options& options)
{
    if (args.empty()) return Usage("no command given");
    const std::string& first = args[0];
    if (first == "-h" || (first.size() > 2 && std::string("--help").rfind(first, 0) == 0 && first != "--"))
        return {CliParseOutcome::Help, {}};
    if (first == "-V" || (first.size() > 3 && std::string("--version").rfind(first, 0) == 0))
        return {CliParseOutcome::Version, {}};
    const Command* command = FindCommand(first);
    if (command == nullptr) {
        if (!first.empty() && first[0] == '-')
            return Usage("a command must come first, not the option '" + first + "'");
        return Usage("unknown command '" + first + "'");
    }
    options.command = command->name;
    const unsigned takes = command->options;

    // The options this command takes, for getopt_long; --help for every one.
    std::vector<option> longOptions;
    std::string shortOptions = ":h";
    const auto& all = AllOptions();
    for (std::size_t row = 0; row < all.size(); ++row) {
        const OptionSpec& spec = all[row];
        if ((spec.bit & takes) == 0) continue;
        const int hasArgument = spec.argument != nullptr ? required_argument : no_argument;
        longOptions.push_back({spec.longName, hasArgument, nullptr, ValueOf(row)});
        if (spec.shortName != 0) {
            shortOptions += spec.shortName;
            if (spec.argument != nullptr) shortOptions += ':';
        }
    }
    longOptions.push_back({"help", no_argument, nullptr, 'h'});
    longOptions.push_back({nullptr, 0, nullptr, 0});

    // getopt_long permutes its vector: a copy, with the command standing in for the program name.
    std::vector<std::string> copies(args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(copies.size());

    opterr = 0; // the errors are ours to word
    optind = 0; // a fresh start, also for a second parse in the same process
    for (;;) {
        const int c = getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr);
        if (c == -1) break;
        const int at = std::min(optind, argc) - 1; // the argument just read, once getopt moved past it
        const std::string current = at >= 0 ? std::string(argv[static_cast<std::size_t>(at)]) : std::string();
        // A short option inside a bundle leaves optind where it was: `current` is then the argument
        // before it, which may be a long option that was fine.
        const OptionSpec* refused = SpecOfValue(optopt);
        const bool inlineValue = current.rfind("--", 0) == 0 && current.find('=') != std::string::npos;
        const std::string typed = current.rfind("--", 0) == 0 ? current.substr(2, current.find('=') - 2) : "";
        const bool longForm =
            current.rfind("--", 0) == 0 && (optopt == 0 || optopt >= kLongOnly ||
                                            (refused != nullptr && !typed.empty() &&
                                             std::strncmp(refused->longName, typed.c_str(), typed.size()) == 0));
        if (c == '?') {
            if (longForm) return Usage(LongOptionError(current, takes, options.command));
            return Usage(ShortOptionError(optopt, takes, options.command));
        }
        if (c == ':') {
            // Some getopt_long report a value given to an option that takes none here too.
            if (longForm && inlineValue && refused != nullptr && refused->argument == nullptr)
                return Usage("option '" + Spelled(*refused) + "' takes no value");
            const std::string name =
                refused != nullptr ? (longForm || refused->shortName == 0 ? Spelled(*refused)
                                                                          : "-" + std::string(1, refused->shortName))
                                   : current;
            return Usage("option '" + name + "' needs " + (refused != nullptr ? refused->argument : "a value"));
        }
        if (c == 'h') {
            options.files.clear();
            return {CliParseOutcome::Help, {}};
        }
        const OptionSpec* spec = SpecOfValue(c);
        if (spec == nullptr) return Usage("unknown option");
        const std::string value = optarg != nullptr ? optarg : "";
        switch (spec->bit) {
        case kOptMethod: {
            const auto method = ParseMethod(value);
            if (!method) return Usage("unknown method '" + value + "' (idea, des, 3xdes or 0-4)");
            options.method = *method;
            options.methodGiven = true;
            break;
        }
        case kOptPasswordFile:
            options.passwordFile = value;
            break;
        case kOptNewPasswordFile:
            options.newPasswordFile = value;
            break;
        case kOptKeep:
            options.keep = true;
            break;
        case kOptForce:
            options.force = true;
            break;
        case kOptRecursive:
            options.recursive = true;
            break;
        case kOptJobs:
            if (!TakesJobs(value, options.jobs))
                return Usage("--jobs takes a number from 1 to 256, not '" + value + "'");
            break;
        case kOptKeyfile:
            options.keyfile = value;
            break;
        case kOptMasterPasswordFile:
            options.masterPasswordFile = value;
            break;
        case kOptOutput:
            options.output = value;
            break;
        case kOptQuiet:
            options.quiet = true;
            options.verbose = false;
            break;
        case kOptVerbose:
            options.verbose = true;
            options.quiet = false;
            break;
        case kOptProgress:
            options.progress = std::strcmp(spec->longName, "progress") == 0 ? ProgressMode::On : ProgressMode::Off;
            break;
        }
    }
    for (int i = std::max(optind, 1); i < argc; ++i)
        options.files.emplace_back(argv[static_cast<std::size_t>(i)]);
    return CheckCombinations(options, takes);
}
