// SPDX-License-Identifier: GPL-3.0-or-later
// What kelvane-cli says and how it is stopped: its lines on standard error, as loud as -q and -v
// ask, the stop flag that Ctrl-C sets, and the exit statuses.
#pragma once

#include <atomic>
#include <cstdio>
#include <string>

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Set by SIGINT, SIGTERM and SIGHUP (Ctrl-C on Windows); the engine tests it after every block.
std::atomic<bool>& StopFlag();
// Lets the three signals set the stop flag instead of ending the program in the middle of a file.
void InstallStopHandlers();
// The exit status of a run that ended with `status`: 128 + the signal when a signal stopped it (130
// for Ctrl-C), as shells report a command a signal ended.
int ExitStatusAfterStop(int status);

enum class Loudness
{
    Quiet,   // -q: errors only
    Normal,  // errors and notes
    Verbose, // -v: also a line for every file done
};
void SetLoudness(Loudness loudness);
Loudness CurrentLoudness();

// "kelvane-cli: <text>" on standard error: something failed or was refused.
void Complain(const std::string& text);
// A note that is no failure (a summary, a file only unlinked); not with -q.
void Note(const std::string& text);
// A line for a file done; only with -v.
void Tell(const std::string& text);

// Writes `text` to standard error as it is, after the progress line made room.
void PutRaw(const std::string& text);

// Where a worker of a parallel run keeps the lines of the file in hand, so they come out in the order
// a serial run prints them; null: straight to standard error.
void CaptureLinesInto(std::string* lines);

// Called before every line goes to standard error (the run's progress line clears itself); null: none.
void SetBeforeLine(void (*clear)(void* context), void* context);

// True when standard error (Windows: the console) is a terminal, where progress is drawn.
bool ErrorsGoToTerminal();
// True when standard output is a terminal.
bool OutputGoesToTerminal();
