// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Progress.h"

#include "cli/Terminal.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(250);

void ClearDrawn(int width)
{
#if defined(_WIN32)
    // The console of older Windows shows escape sequences as text: the line is blanked instead.
    std::fprintf(stderr, "\r%*s\r", width, "");
#else
    static_cast<void>(width);
    std::fputs("\r\033[K", stderr);
#endif
    std::fflush(stderr);
}

std::string Megabytes(long long bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1e6);
    return text;
}

std::string Clock(double seconds)
{
    const long long total = static_cast<long long>(seconds + 0.5);
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
    else
        std::snprintf(text, sizeof text, "%02lld:%02lld", total / 60, total % 60);
    return text;
}

} // namespace

bool ProgressAllowed(ProgressMode mode, bool quiet)
{
    if (quiet || mode == ProgressMode::Off) return false;
    return mode == ProgressMode::On || ErrorsGoToTerminal();
}

void ProgressLine::Start(const std::string& name, long long bytes, bool allowed)
{
    active_ = bytes > kThreshold && allowed;
    drawn_ = false;
    name_ = name;
    started_ = lastDrawn_ = std::chrono::steady_clock::now();
}

void ProgressLine::Update(std::int32_t blocksDone, std::int32_t blocksTotal)
{
    if (!active_ || blocksTotal <= 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastDrawn_ < std::chrono::milliseconds(200)) return;
    lastDrawn_ = now;
    const double seconds = std::chrono::duration<double>(now - started_).count();
    const double fraction = static_cast<double>(blocksDone) / blocksTotal;
    const double bytesDone = 8.0 * blocksDone;
    const double rate = seconds > 0 ? bytesDone / seconds : 0;
    const double remaining = rate > 0 ? (8.0 * (blocksTotal - blocksDone)) / rate : 0;
    const int minutes = static_cast<int>(remaining) / 60;
    const int secs = static_cast<int>(remaining) % 60;
    drawnWidth_ = std::fprintf(stderr, "\r%s: %5.1f%%  %7.1f MB/s  %02d:%02d left ", name_.c_str(), 100.0 * fraction,
                               rate / 1e6, minutes, secs);
    std::fflush(stderr);
    drawn_ = true;
}

void ProgressLine::Finish()
{
    if (drawn_) ClearDrawn(drawnWidth_);
    active_ = drawn_ = false;
}

RunProgress::~RunProgress()
{
    Finish();
}

void RunProgress::Start(long long files, long long bytes, bool allowed)
{
    active_ = allowed && files > 0;
    files_ = files;
    bytes_ = bytes;
    filesDone_ = 0;
    bytesDone_ = 0;
    drawnWidth_ = 0;
    started_ = std::chrono::steady_clock::now();
    lastDrawn_ = started_ - kRedrawEvery;
}

std::string RunProgress::Text(long long filesDone, long long files, long long bytesDone, long long bytes,
                              double seconds)
{
    bytesDone = std::min(bytesDone, bytes);
    std::string text = std::to_string(filesDone) + "/" + std::to_string(files) + " files, " + Megabytes(bytesDone) +
                       "/" + Megabytes(bytes) + " MB";
    if (seconds > 0.5 && bytesDone > 0) {
        const double rate = static_cast<double>(bytesDone) / seconds;
        text += ", " + Megabytes(static_cast<long long>(rate)) + " MB/s, " +
                Clock(static_cast<double>(bytes - bytesDone) / rate) + " left";
    }
    return text;
}

void RunProgress::Draw(bool now)
{
    if (!active_) return;
    const auto time = std::chrono::steady_clock::now();
    if (!now && time - lastDrawn_ < kRedrawEvery) return;
    lastDrawn_ = time;
    const double seconds = std::chrono::duration<double>(time - started_).count();
    const std::string text = Text(filesDone_.load(), files_, bytesDone_.load(), bytes_, seconds);
    const int width = static_cast<int>(text.size());
    // Padded over what the previous line left.
    std::fprintf(stderr, "\r%s%*s", text.c_str(), std::max(0, drawnWidth_ - width), "");
    std::fflush(stderr);
    drawnWidth_ = std::max(width, drawnWidth_);
}

void RunProgress::Clear()
{
    if (!active_ || drawnWidth_ == 0) return;
    ClearDrawn(drawnWidth_);
    drawnWidth_ = 0;
}

void RunProgress::Finish()
{
    Clear();
    active_ = false;
}
