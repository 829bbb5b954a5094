// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Commands.h"

#include "cli/KeysCommand.h"
#include "cli/Terminal.h"

#include <cstring>

namespace {

// Lines of help set off under a heading.
std::string Indented(const char* text, const std::string& indent)
{
    std::string out;
    const char* line = text;
    while (*line != '\0') {
        const char* end = std::strchr(line, '\n');
        const std::size_t length = end != nullptr ? static_cast<std::size_t>(end - line) : std::strlen(line);
        out += indent + std::string(line, length) + "\n";
        line += length + (end != nullptr ? 1 : 0);
    }
    return out;
}

std::string OptionLines(unsigned takes)
{
    std::string out;
    for (const OptionSpec& spec : AllOptions()) {
        if ((spec.bit & takes) == 0) continue;
        std::string head = "  ";
        head += spec.shortName != 0 ? std::string("-") + spec.shortName + ", " : "    ";
        head += std::string("--") + spec.longName;
        if (spec.argument != nullptr) head += std::string(" ") + spec.argument;
        out += head + "\n" + Indented(spec.help, "        ");
    }
    return out + "  -h, --help\n        this help\n";
}

const char* const kExitStatusText =
    "Exit status: 0 all done; 1 something failed (a file, a damaged container, a wrong\n"
    "master password); 2 a usage error; 128 + N when signal N stopped the run (130\n"
    "after Ctrl-C).\n";

} // namespace

const std::vector<OptionSpec>& AllOptions()
{
    static const std::vector<OptionSpec> options = {
        {kOptMethod, "method", 'm', "METHOD", "idea (the default), des, 3xdes, or a method code from 0 to 4"},
        {kOptPasswordFile, "password-file", 'p', "PATH",
         "the password from the first line of PATH (- = standard input); without it\n"
         "the password is asked on the terminal"},
        {kOptNewPasswordFile, "new-password-file", 'P', "PATH",
         "the new password from the first line of PATH (- = standard input)"},
        {kOptOutput, "output", 'o', "PATH",
         "one input into PATH (- = standard output) instead of beside it; the input\n"
         "stays, and a stored password too"},
        {kOptKeep, "keep", 'K', nullptr, "keep the source file"},
        {kOptForce, "force", 'f', nullptr, "overwrite an existing target file"},
        {kOptRecursive, "recursive", 'r', nullptr,
         "every file of each DIR and of all directories below it, with one password\n"
         "for the whole run; links to directories are not followed; a summary ends\n"
         "the output"},
        {kOptJobs, "jobs", 'j', "N",
         "work on N files at a time (default: one per core) when there are several\n"
         "files or a tree; messages and results are those of a run one by one. With\n"
         "--keyfile files go one by one"},
        {kOptKeyfile, "keyfile", 'D', "DB",
         "the password database: encrypt stores each file's password there, the\n"
         "others take it from there (and ask only for files it lacks)"},
        {kOptMasterPasswordFile, "master-password-file", 'M', "PATH",
         "the database's master password from the first line of PATH (- = standard\n"
         "input); without it it is asked on the terminal. A new database needs 6\n"
         "characters and at most 16 bytes"},
        {kOptQuiet, "quiet", 'q', nullptr, "errors only: no notes, summary or progress"},
        {kOptVerbose, "verbose", 'v', nullptr, "a line on standard error for every file done"},
        {kOptProgress, "progress", 0, nullptr, "draw the progress line even where it would not be drawn"},
        {kOptProgress, "no-progress", 0, nullptr, "never draw the progress line"},
    };
    return options;
}

const std::vector<Command>& AllCommands()
{
    constexpr unsigned kLoudness = kOptQuiet | kOptVerbose;
    constexpr unsigned kDatabase = kOptKeyfile | kOptMasterPasswordFile;
    constexpr unsigned kRun = kOptRecursive | kOptJobs | kOptProgress | kLoudness;
    static const std::vector<Command> commands = {
        {"encrypt", kOptMethod | kOptPasswordFile | kOptKeep | kOptForce | kDatabase | kOptOutput | kRun, 0,
         "FILE|DIR...|-", "write FILE.cry beside each FILE, then wipe FILE",
         "Writes FILE.cry beside each FILE, then wipes FILE (unless --keep).\n"
         "The default method is IDEA. Passwords: at least 6 characters, and at most 8 bytes\n"
         "for DES, 16 for IDEA, 24 for 3xDES (a letter outside Windows-1252, such as a Greek\n"
         "one, takes 2 bytes or more).\n"
         "With -o PATH one input goes into PATH (- = standard output) and stays as it is.\n"
         "- as the input reads standard input (held in memory, never in a file, up to the\n"
         "2 GiB a container holds) and writes to standard output unless -o says otherwise.",
         RunEncrypt},
        {"decrypt", kOptPasswordFile | kOptKeep | kOptForce | kDatabase | kOptOutput | kRun, 0, "FILE.cry|DIR...|-",
         "write each FILE.cry back as FILE, then delete FILE.cry",
         "Writes each FILE.cry back as FILE, then deletes FILE.cry (unless --keep).\n"
         "With -o PATH one container goes into PATH (- = standard output) and stays, and so\n"
         "does its stored password: a read is not a decryption. - as the input reads the\n"
         "container from standard input. The checksum is known only at the end: on standard\n"
         "output the plain bytes are already out when a damaged container is found; the\n"
         "run then says \"damaged\" and exits 1.",
         RunDecrypt},
        {"cat", kOptPasswordFile | kDatabase | kLoudness, 0, "FILE.cry...|-",
         "write the plain content of each FILE.cry to standard output",
         "Writes the plain content of each FILE.cry (- = standard input) to standard\n"
         "output, one after the other; nothing plain is written to any file, and the\n"
         "containers and their stored passwords stay. A damaged container is told on\n"
         "standard error (\"damaged\") after its bytes went out, and the exit status is 1.",
         RunCat},
        {"verify", kOptPasswordFile | kDatabase | kLoudness, 0, "FILE.cry...",
         "check each FILE.cry in memory; write nothing",
         "Deciphers each FILE.cry in memory and checks it; writes nothing. One line per file:\n"
         "intact, wrong password, damaged, truncated, or not verified.",
         RunVerify},
        {"rekey", kOptMethod | kOptPasswordFile | kOptNewPasswordFile | kDatabase | kLoudness, 0, "FILE.cry...",
         "give each FILE.cry a new password",
         "Gives each FILE.cry a new password (and with --method a new method; without it the\n"
         "file keeps its own), deciphering and enciphering in memory into a new container that\n"
         "replaces the old one only once the old one has proved intact: no plain copy is ever\n"
         "written, and on any failure the old container stays as it was. The new password follows\n"
         "the rules of its method and is asked twice on a terminal. With --keyfile the stored\n"
         "password serves as the old one and the new one replaces it. A FILE.cry with other names\n"
         "(hard links) is left alone: those names would keep the old password.",
         RunRekey},
        {"info", 0, 0, "FILE...", "show the method, plain size and header length of each FILE.cry",
         "Shows the method, the plain size and the header length of each FILE.cry.", RunInfo},
        {"wipe", kLoudness, 0, "FILE...", "overwrite each FILE, then erase it",
         "Overwrites each FILE once with pseudo-random bytes, then erases it. A FILE with\n"
         "other names (hard links) is not overwritten: only this name is removed, with a note.",
         RunWipe},
        {"keys", kDatabase, kOptKeyfile, "list|prune|remove NAME...", "the password database's entries",
         "The password database DB, under its master password; never shows a password.\n"
         "list: one line per file with a stored password, \"present\" or \"missing\" (its\n"
         "FILE.cry is there or not; \"unknown\": cannot be told), a tab, the full path.\n"
         "remove: the entries of the NAMEs (full paths as listed; a relative path is taken\n"
         "from the current directory); a NAME without an entry is told and the others go.\n"
         "prune: the entries whose FILE.cry is missing. Removed entries are listed.\n"
         "keys needs --keyfile DB; exit status 1 also for a wrong master password (nothing\n"
         "changed) and for a NAME without an entry.",
         [](const Options& options) { return RunKeys(options, &StopFlag()); }},
    };
    return commands;
}

const Command* FindCommand(std::string_view name)
{
    for (const Command& command : AllCommands())
        if (name == command.name) return &command;
    return nullptr;
}

std::string CommandSynopsis(const Command& command)
{
    // Wrapped before 80 columns, the continuation lines under the first option.
    const std::string start = std::string("kelvane-cli ") + command.name;
    const std::string indent(start.size() + 3, ' ');
    std::string text = start;
    std::size_t lineStart = 0;
    const auto add = [&](const std::string& word) {
        if (text.size() - lineStart + 1 + word.size() > 78) {
            text += "\n";
            lineStart = text.size();
            text += indent;
        } else {
            text += " ";
        }
        text += word;
    };
    for (const OptionSpec& spec : AllOptions()) {
        if ((spec.bit & command.options) == 0) continue;
        const bool required = (spec.bit & command.required) != 0;
        std::string word = required ? "" : "[";
        word += spec.shortName != 0 ? std::string("-") + spec.shortName : std::string("--") + spec.longName;
        if (spec.argument != nullptr) word += std::string(" ") + spec.argument;
        if (!required) word += "]";
        add(word);
    }
    add(command.operands);
    return text;
}

std::string GeneralHelp()
{
    std::string text = "Usage:\n";
    for (const Command& command : AllCommands()) {
        std::string synopsis = CommandSynopsis(command);
        for (std::size_t at = synopsis.find('\n'); at != std::string::npos; at = synopsis.find('\n', at + 1))
            synopsis.insert(at + 1, "  ");
        text += "  " + synopsis + "\n";
    }
    text += "  kelvane-cli --help | --version\n  kelvane-cli COMMAND --help\n\nCommands:\n";
    for (const Command& command : AllCommands()) {
        std::string name = command.name;
        name.resize(9, ' ');
        text += "  " + name + command.summary + "\n";
    }
    unsigned every = 0;
    for (const Command& command : AllCommands())
        every |= command.options;
    text += "\nOptions (each command takes those its synopsis lists):\n" + OptionLines(every);
    text += "  -V, --version\n        the version\n";
    text += "\nShort options may be bundled (-rj2), long ones shortened while unambiguous, and\n"
            "given their values as --name=value; -- ends the options.\n"
            "An existing target is never destroyed by a failed or stopped run. Overwriting cannot\n"
            "guarantee erasure on flash memory or copy-on-write and journaling file systems.\n";
    return text + kExitStatusText;
}

std::string CommandHelp(const Command& command)
{
    std::string text = "Usage: " + CommandSynopsis(command) + "\n\n" + Indented(command.help, "");
    text += "\nOptions:\n" + OptionLines(command.options);
    return text + "\n" + kExitStatusText;
}
