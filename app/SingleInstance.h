// SPDX-License-Identifier: GPL-3.0-or-later
// One window per user. The first start listens on a local socket in a folder only its user can
// enter; a later start of the same user hands its command line over that socket to the running
// window, waits until the window has worked on it, and ends with the window's answer as its exit
// status. A start never talks to a socket that another user could have put there.
//
// The handing over is done before the window program makes its application object, with plain
// POSIX calls: a start that only hands over needs no display, loads no settings and writes none.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

class QLocalServer;
class QLocalSocket;

// Where the user's window listens, and the lock that lets one start at a time decide whether it is
// the window.
struct TKV_InstancePlace
{
    std::string Folder;
    std::string Socket;
    std::string Lock;
    bool Valid() const { return !Folder.empty(); }
};

// Whether `folder` is a directory, not a link, owned by `uid`, that no other user can write to or
// enter.
bool FolderIsPrivate(const std::string& folder, uid_t uid);
// Whether `path` is a socket, not a link, owned by `uid`.
bool SocketIsOwnedBy(const std::string& path, uid_t uid);

// The place in `runtimeFolder` (the user's runtime folder, $XDG_RUNTIME_DIR) when that folder is
// private; else in a folder of the program's own in `temporaryFolder`, made private; invalid when
// neither is safe, and then every start opens a window of its own.
TKV_InstancePlace InstancePlace(const std::string& runtimeFolder, const std::string& temporaryFolder, uid_t uid);
// The same from the environment: $XDG_RUNTIME_DIR, else $TMPDIR or /tmp.
TKV_InstancePlace InstancePlace();

// The command line as the running window must read it: a file named relatively is made absolute with
// this start's working directory, since the window's is another. Switches stay as they are.
std::vector<std::string> ArgumentsForHandOver(int argc, const char* const* argv, const std::string& workingDirectory);

// The message a start sends, and its reading by the window: null when `bytes` is not (yet) a whole
// message; `complete` tells which. A message that can never become whole (too large, foreign) gives
// complete true and an empty list.
QByteArray EncodeCommandLine(const std::vector<std::string>& arguments);
bool DecodeCommandLine(const QByteArray& bytes, QStringList& arguments, bool& malformed);

// The window's answers: every file named was processed, one was not, or the window is closing and
// took nothing (the start then opens a window of its own).
inline constexpr char kAnswerAllProcessed = '0';
inline constexpr char kAnswerNotAll = '1';
inline constexpr char kAnswerNotTaken = 'R';

// A start's side, before any window exists.
class TKV_InstanceClaim
{
public:
    explicit TKV_InstanceClaim(TKV_InstancePlace place);
    ~TKV_InstanceClaim();
    TKV_InstanceClaim(const TKV_InstanceClaim&) = delete;
    TKV_InstanceClaim& operator=(const TKV_InstanceClaim&) = delete;

    // Takes the lock (waiting for another start that is deciding), then tries to hand `arguments` to
    // a running window of this user. True when a window took them: `exitStatus` is then its answer (0
    // or 1; 1 also when the window ended before it answered). False when there is no such window
    // (a socket left by a window that ended is removed): this start is to be the window, and keeps
    // the lock until Listening().
    bool HandOver(const std::vector<std::string>& arguments, int& exitStatus);
    // This start listens now; the next start may decide.
    void Listening();
    const TKV_InstancePlace& Place() const { return place_; }

private:
    bool HandOver(const std::vector<std::string>& arguments, int& exitStatus, int tries);
    void Unlock();

    TKV_InstancePlace place_;
    int lockFd_ = -1;
};

// The window's side: takes the command lines of later starts of the same user.
class TKV_InstanceServer : public QObject
{
    Q_OBJECT

public:
    // `arguments` of one start, and the function that gives it the answer.
    using Receiver = std::function<void(QStringList arguments, std::function<void(char)> answer)>;

    explicit TKV_InstanceServer(Receiver receiver, QObject* parent = nullptr);
    ~TKV_InstanceServer() override;

    // Listens at `socketPath`, readable and writable by the user alone. False when it cannot.
    bool Listen(const QString& socketPath);
    // Stops taking command lines and removes the socket.
    void Close();
    bool IsListening() const;

private:
    void Accept();
    void Read(QLocalSocket* socket);
    // Wipes and drops what was read from `socket`.
    void Forget(QLocalSocket* socket);

    Receiver receiver_;
    // What each start has sent so far; it may hold passwords.
    QHash<QLocalSocket*, QByteArray> buffers_;
    QLocalServer* server_ = nullptr;
};

// Overwrites the text of `arguments` (they may hold passwords) and empties the list.
void WipeArguments(QStringList& arguments);
void WipeArguments(std::vector<std::string>& arguments);
