// SPDX-License-Identifier: GPL-3.0-or-later
// TMainWin: command lines that later starts of the program hand to the one window of the user. Each is
// worked on as the window's own command line would be, but never inside other work: it waits while a
// file, a list, a directory run, a prompt or any other dialog or command line is under way, and the
// command lines run one after the other in the order they came.
#include "app/MainWin.h"

#include "app/SingleInstance.h"
#include "windowcore/TKV_PrgState.h"

#include <QApplication>

namespace {

// How often a waiting command line looks whether the window has become free.
constexpr int kHandedPollMs = 100;

} // namespace

void TMainWin::TakeHandedCommandLine(QStringList arguments, std::function<void(int)> done)
{
    if (closed_) {
        WipeArguments(arguments);
        if (done) done(-1);
        return;
    }
    handedLines_.push_back({std::move(arguments), std::move(done)});
    if (!handedTimer_.isActive()) {
        handedTimer_.setInterval(kHandedPollMs);
        connect(&handedTimer_, &QTimer::timeout, this, &TMainWin::RunHandedCommandLines, Qt::UniqueConnection);
        handedTimer_.start();
    }
}

bool TMainWin::ReadyForCommandLine() const
{
    // Start-up ends with its own command line, the master password and the tip of the day, all before
    // the window is free; a modal dialog or a menu open, or a mouse button held (a drag between the
    // lists), means the user is in the middle of something.
    return activated_ && !closed_ && PrgState != nullptr && PrgState->Busy.Empty() &&
           QApplication::activeModalWidget() == nullptr && QApplication::activePopupWidget() == nullptr &&
           QApplication::mouseButtons() == Qt::NoButton;
}

void TMainWin::RunHandedCommandLines()
{
    if (handedLines_.empty()) {
        handedTimer_.stop();
        return;
    }
    if (!ReadyForCommandLine()) return;
    HandedCommandLine line = std::move(handedLines_.front());
    handedLines_.pop_front();
    // The window shows itself to the user who started the program again.
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    bool stopped = false;
    const bool allProcessed = ProcessCommandLine(line.Arguments, stopped);
    WipeArguments(line.Arguments);
    if (line.Done) line.Done(allProcessed ? 0 : 1);
    if (handedLines_.empty()) {
        handedTimer_.stop();
        // A window that was started for a command line closes after the last one, as it would have
        // after its own.
        if (closeAfterCommandLines_ && PrgState->OpenCount == 0) CloseAfterCommandLines();
    }
}

void TMainWin::GiveBackHandedCommandLines()
{
    handedTimer_.stop();
    while (!handedLines_.empty()) {
        HandedCommandLine line = std::move(handedLines_.front());
        handedLines_.pop_front();
        WipeArguments(line.Arguments);
        if (line.Done) line.Done(-1);
    }
}

void TMainWin::CloseAfterCommandLines()
{
    closeAfterCommandLines_ = true;
    if (!handedLines_.empty()) return;
    // At once, not queued: the start-up steps after the command line (the master password, the tip of
    // the day) are for a window that stays.
    close();
}
