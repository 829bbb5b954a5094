// SPDX-License-Identifier: GPL-3.0-or-later
// An application started for a file, which outlives the window. It runs as the window's child in a
// session of its own, so that neither the window's end nor a hangup of the terminal it was started
// from stops it, and the window can still learn when and how it ended: only a parent can collect a
// child's exit status, and a child whose parent ends simply goes on under another one.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QSocketNotifier;

class TKV_AppProcess : public QObject
{
    Q_OBJECT

public:
    // Starts `program` (a path, or a name looked up in PATH) with `arguments` in `directory`, standard
    // input from /dev/null. Null, with `error` saying why, when it could not be started (not found,
    // not executable); the check is the system's own, made before this returns.
    static std::unique_ptr<TKV_AppProcess> Start(const QString& program, const QStringList& arguments,
                                                 const QString& directory, QString* error);

    // Never stops the application. One still running is no longer waited for.
    ~TKV_AppProcess() override;
    TKV_AppProcess(const TKV_AppProcess&) = delete;
    TKV_AppProcess& operator=(const TKV_AppProcess&) = delete;

    qint64 Pid() const { return pid_; }
    // Looks, without waiting, whether the application has ended, and collects its status when it has.
    bool Ended();
    // Once ended: its exit code (0-255), or -1 when a signal ended it.
    int ExitCode() const { return exitCode_; }
    // Ended with exit code 0.
    bool Succeeded() const { return ended_ && exitCode_ == 0; }

signals:
    // The application has ended (told once, as soon as the system says so where it can; otherwise
    // Ended() finds out when asked).
    void Finished();

private:
    explicit TKV_AppProcess(qint64 pid);
    void Watch();
    void PidfdReadable();

    qint64 pid_ = 0;
    // Refers to this very process even after its pid is reused; -1 where the system has none.
    int pidfd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    bool ended_ = false;
    int exitCode_ = -1;
};

// Hands `process` over to be collected when it ends, with nobody waiting for it: the help pages and
// plain files opened in their applications.
void ReleaseWhenEnded(std::unique_ptr<TKV_AppProcess> process);
