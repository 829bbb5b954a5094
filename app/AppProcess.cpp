// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppProcess.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Where the system has no process descriptors, the end is looked for this often.
constexpr int kPollMs = 200;

int OpenPidfd(pid_t pid)
{
#ifdef SYS_pidfd_open
    // Safe from pid reuse: the child is ours and nobody else may collect it before we do.
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

// Owns what posix_spawn needs, so that every path out releases it.
struct SpawnSetup
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    bool ready = false;

    SpawnSetup()
    {
        if (posix_spawn_file_actions_init(&actions) != 0) return;
        if (posix_spawnattr_init(&attributes) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return;
        }
        ready = true;
    }
    ~SpawnSetup()
    {
        if (!ready) return;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

} // namespace

TKV_AppProcess::TKV_AppProcess(qint64 pid) : pid_(pid) {}

std::unique_ptr<TKV_AppProcess> TKV_AppProcess::Start(const QString& program, const QStringList& arguments,
                                                      const QString& directory, QString* error)
{
    const auto fail = [&](int code) -> std::unique_ptr<TKV_AppProcess> {
        if (error != nullptr)
            *error = QCoreApplication::translate("AppProcess", "%1 could not be started: %2")
                         .arg(program, QString::fromLocal8Bit(std::strerror(code)));
        return nullptr;
    };

    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(program));
    for (const QString& argument : arguments)
        storage.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& bytes : storage)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);
    const QByteArray folder = QFile::encodeName(directory);

    SpawnSetup setup;
    if (!setup.ready) return fail(ENOMEM);
    // The application reads nothing of ours, and talks to the terminal we were started from, as when
    // the desktop starts it.
    if (posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) != 0)
        return fail(ENOMEM);
    if (!folder.isEmpty() && posix_spawn_file_actions_addchdir_np(&setup.actions, folder.constData()) != 0)
        return fail(ENOMEM);
    // A session of its own: a hangup or Ctrl-C in our terminal does not reach it. Signals we ignore or
    // block are the application's to handle again.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal = 1; signal < NSIG; ++signal)
        if (signal != SIGKILL && signal != SIGSTOP) sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    posix_spawnattr_setflags(&setup.attributes,
                             static_cast<short>(POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));

    pid_t pid = 0;
    // The system reports a program that cannot be run (missing, not executable, a bad folder) here.
    const int code = posix_spawnp(&pid, argv.front(), &setup.actions, &setup.attributes, argv.data(), environ);
    if (code != 0) return fail(code);

    std::unique_ptr<TKV_AppProcess> process(new TKV_AppProcess(pid));
    process->pidfd_ = OpenPidfd(pid);
    process->Watch();
    return process;
}

TKV_AppProcess::~TKV_AppProcess()
{
    if (pidfd_ >= 0) ::close(pidfd_);
}

void TKV_AppProcess::Watch()
{
    if (pidfd_ >= 0) {
        notifier_ = new QSocketNotifier(pidfd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &TKV_AppProcess::PidfdReadable);
        return;
    }
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this, poll] {
        if (!ended_ && !Ended()) return;
        poll->stop();
    });
    poll->start(kPollMs);
}

void TKV_AppProcess::PidfdReadable()
{
    // Readable once the process has ended; it stays so, so the notifier goes quiet.
    notifier_->setEnabled(false);
    Ended();
}

bool TKV_AppProcess::Ended()
{
    if (ended_) return true;
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG) != 0) {
        if (errno == EINTR) return false;
        // Collected by someone else (SIGCHLD ignored): ended, with nothing known of how.
        ended_ = true;
        exitCode_ = -1;
    } else {
        if (info.si_pid == 0) return false;
        ended_ = true;
        exitCode_ = info.si_code == CLD_EXITED ? info.si_status : -1;
    }
    if (notifier_ != nullptr) notifier_->setEnabled(false);
    emit Finished();
    return true;
}

void ReleaseWhenEnded(std::unique_ptr<TKV_AppProcess> process)
{
    if (!process) return;
    TKV_AppProcess* released = process.release();
    // Parented to the application object, which leaves it running when it goes.
    released->setParent(QCoreApplication::instance());
    if (released->Ended()) {
        released->deleteLater();
        return;
    }
    QObject::connect(released, &TKV_AppProcess::Finished, released, &QObject::deleteLater);
}
