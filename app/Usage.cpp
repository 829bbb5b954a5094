// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Usage.h"

#include <cstring>

#ifndef KELVANE_VERSION
#define KELVANE_VERSION "unknown"
#endif

std::string UsageText()
{
    return "Usage: kelvane [SWITCH | FILE]...\n"
           "Encrypts each FILE whose name does not end in .cry (in any letter case) and decrypts each one that\n"
           "does, with the usual password prompts, then closes unless a decrypted file is still open in its\n"
           "application. Without arguments the window opens. A window already running for the user takes the\n"
           "command line over and works on it once its present work has ended.\n"
           "\n"
           "Switches, in any letter case, act only on the files named after them:\n"
           "  /des, /idea, /3xdes   the method for the files that follow, for this command line only\n"
           "  /open, /print         each decrypted file that follows is opened or printed in its application,\n"
           "                        and encrypted again when the application ends\n"
           "  /encrypt, /decrypt    the files that follow are neither opened nor printed; the direction is\n"
           "                        always decided by the name\n"
           "  /usekeyfile           store the passwords of the files encrypted and recall those of the files\n"
           "                        decrypted in the password database\n"
           "  /pass:PASSWORD        the file password; it spares the prompts only when \"One password for a\n"
           "                        session\" is on\n"
           "  /masterpass:PASSWORD  the master password of the password database\n"
           "  --help                show this text and exit\n"
           "  --version             show the version and exit\n"
           "\n"
           "A password on the command line can be read by other users of the machine while the program\n"
           "starts; for scripts use kelvane-cli with --password-file.\n"
           "\n"
           "Exit status: 0 when every file named was processed, 1 when one was not (cancelled, refused or\n"
           "failed) or the command line stopped.\n";
}

std::string VersionText()
{
    return std::string("kelvane ") + KELVANE_VERSION + "\n";
}

int AnswerInformationSwitch(int argc, const char* const* argv, std::FILE* out)
{
    if (argc < 2 || argv[1] == nullptr) return -1;
    std::string text;
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)
        text = UsageText();
    else if (std::strcmp(argv[1], "--version") == 0)
        text = VersionText();
    else
        return -1;
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return written && std::fflush(out) == 0 ? 0 : 1;
}
