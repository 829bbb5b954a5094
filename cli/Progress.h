// SPDX-License-Identifier: GPL-3.0-or-later
// The progress kelvane-cli draws on standard error: one line for a large file, or one line for a
// whole run of several files. Drawn at most a few times a second and cleared at the end.
#pragma once

#include "cli/CliArguments.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

// Whether progress is drawn at all: never with -q or --no-progress, always with --progress, else
// when standard error is a terminal.
bool ProgressAllowed(ProgressMode mode, bool quiet);

class ProgressLine
{
public:
    // Shown only when allowed and the file is larger than this.
    static constexpr long long kThreshold = 4LL << 20;

    void Start(const std::string& name, long long bytes, bool allowed);
    // Called after every chunk; redraws at most a few times a second.
    void Update(std::int32_t blocksDone, std::int32_t blocksTotal);
    void Finish();

private:
    bool active_ = false;
    bool drawn_ = false;
    int drawnWidth_ = 0; // characters of the line last drawn
    std::string name_;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point lastDrawn_;
};

// The one line of a run over several files: files and bytes done of the total, throughput, time
// left. Workers count with Add and FileDone from any thread; one thread draws.
class RunProgress
{
public:
    RunProgress() = default;
    RunProgress(const RunProgress&) = delete;
    RunProgress& operator=(const RunProgress&) = delete;
    ~RunProgress();

    void Start(long long files, long long bytes, bool allowed);
    bool Active() const noexcept { return active_; }
    void Add(long long bytes) noexcept { bytesDone_.fetch_add(bytes, std::memory_order_relaxed); }
    void FileDone() noexcept { filesDone_.fetch_add(1, std::memory_order_relaxed); }
    // Redraws when the last drawing is old enough (a few times a second); `now` for the first.
    void Draw(bool now = false);
    // Takes the line away, so a message can be printed; the next Draw brings it back.
    void Clear();
    void Finish();

    // The line for these figures, as drawn (tests call it).
    static std::string Text(long long filesDone, long long files, long long bytesDone, long long bytes, double seconds);

private:
    bool active_ = false;
    int drawnWidth_ = 0;
    long long files_ = 0;
    long long bytes_ = 0;
    std::atomic<long long> filesDone_{0};
    std::atomic<long long> bytesDone_{0};
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point lastDrawn_;
};
