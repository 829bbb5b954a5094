// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Terminal.h"

#include <csignal>
#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

std::atomic<bool> g_stop{false};
std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the stop flag is set from a signal handler");

Loudness g_loudness = Loudness::Normal;
thread_local std::string* t_lines = nullptr;
void (*g_beforeLine)(void*) = nullptr;
void* g_beforeLineContext = nullptr;

extern "C" void OnStopSignal(int signal)
{
    int none = 0;
    g_stopSignal.compare_exchange_strong(none, signal);
    g_stop.store(true);
}

void Put(const std::string& text)
{
    if (t_lines != nullptr) {
        *t_lines += "kelvane-cli: " + text + "\n";
        return;
    }
    if (g_beforeLine != nullptr) g_beforeLine(g_beforeLineContext);
    std::fprintf(stderr, "kelvane-cli: %s\n", text.c_str());
}

} // namespace

std::atomic<bool>& StopFlag()
{
    return g_stop;
}

void InstallStopHandlers()
{
#if defined(_WIN32)
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
#else
    struct sigaction action
    {
    };
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
    // Past a file-size limit a write then fails (EFBIG) and is reported like a full disk, instead of
    // the signal killing the program in the middle of a file.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

int ExitStatusAfterStop(int status)
{
    const int signal = g_stopSignal.load();
    return g_stop.load() && signal != 0 ? 128 + signal : status;
}

void SetLoudness(Loudness loudness)
{
    g_loudness = loudness;
}

Loudness CurrentLoudness()
{
    return g_loudness;
}

void Complain(const std::string& text)
{
    Put(text);
}

void Note(const std::string& text)
{
    if (g_loudness != Loudness::Quiet) Put(text);
}

void Tell(const std::string& text)
{
    if (g_loudness == Loudness::Verbose) Put(text);
}

void SetBeforeLine(void (*clear)(void* context), void* context)
{
    g_beforeLine = clear;
    g_beforeLineContext = context;
}

void PutRaw(const std::string& text)
{
    if (text.empty()) return;
    if (g_beforeLine != nullptr) g_beforeLine(g_beforeLineContext);
    std::fputs(text.c_str(), stderr);
}

void CaptureLinesInto(std::string* lines)
{
    t_lines = lines;
}

bool ErrorsGoToTerminal()
{
#if defined(_WIN32)
    return ::_isatty(::_fileno(stderr)) != 0;
#else
    return ::isatty(STDERR_FILENO) != 0;
#endif
}

bool OutputGoesToTerminal()
{
#if defined(_WIN32)
    return ::_isatty(::_fileno(stdout)) != 0;
#else
    return ::isatty(STDOUT_FILENO) != 0;
#endif
}
