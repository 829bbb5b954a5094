// SPDX-License-Identifier: GPL-3.0-or-later
// Passwords given on the command line ("/pass:", "/masterpass:"). Every local user can read a
// process's arguments in the process list while it runs, so the program shows a rewritten command
// line there, without the passwords and without anything that tells their length; and the window's
// own copies of the arguments keep a password only until the window has taken it, scrambled, into
// the storage the engine holds passwords in.
#pragma once

#include "engine/SecureZero.h"

#include <QStringList>

#include <vector>

class TKV_Pwd;

// The process's arguments as the program hands them to Qt: copies of its own. The process's argument
// memory (what /proc/PID/cmdline and ps show) is rewritten at once to the arguments joined by
// spaces, the value of every "/pass:" and "/masterpass:" (any letter case) left out; the system then
// shows that one string, whose length says nothing of the passwords. Must outlive the QApplication
// made from Argc() and Argv().
class ProcessArguments
{
public:
    ProcessArguments(int argc, char** argv);
    ~ProcessArguments();
    ProcessArguments(const ProcessArguments&) = delete;
    ProcessArguments& operator=(const ProcessArguments&) = delete;

    int& Argc() noexcept { return argc_; }
    char** Argv() noexcept { return argv_.data(); }

    // The arguments Qt left of the command line (QCoreApplication::arguments() without the program
    // name), passwords included; the copies Qt reads lose their passwords at once, so that no later
    // QCoreApplication::arguments() has them.
    QStringList TakeArguments();

private:
    int argc_ = 0;
    std::vector<std::vector<char, ZeroingAllocator<char>>> copies_;
    std::vector<char*> argv_;
};

// A password taken from the command line: scrambled, as the engine holds passwords, and cleared
// when it is let go.
struct CommandLinePassword
{
    SecretBytes Scrambled;
    // Six characters or more: it counts as entered.
    bool LongEnough = false;
};

// True for a "/pass:" or "/masterpass:" argument (any letter case); `prefix` gets the switch's length.
bool IsPasswordArgument(const QString& argument, qsizetype* prefix = nullptr);

// Takes the value of every "/pass:" and "/masterpass:" argument out of `arguments`, in their order,
// and leaves the bare switch ("/PASS:") in its place. The value's text is overwritten where the list
// holds the only copy of it.
std::vector<CommandLinePassword> TakeCommandLinePasswords(QStringList& arguments);

// Gives `pwd` the password, as the command line gives one: scrambled, Entered from six characters
// on.
void GiveCommandLinePassword(TKV_Pwd& pwd, CommandLinePassword password);
