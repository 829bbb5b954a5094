// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SingleInstance.h"

#include "engine/SecureZero.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QVariant>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr char kMagic[] = "KELVANE-CMDLINE-1\n";
constexpr qsizetype kMagicLength = sizeof(kMagic) - 1;
// More than any command line the system passes; a message beyond it is refused, not buffered.
constexpr qsizetype kMaxMessage = 64 * 1024 * 1024;

void PutLength(QByteArray& out, quint32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.append(static_cast<char>((value >> shift) & 0xFF));
}

bool TakeLength(const QByteArray& in, qsizetype& at, quint32& value)
{
    if (in.size() - at < 4) return false;
    value = 0;
    for (int k = 0; k < 4; ++k)
        value |= static_cast<quint32>(static_cast<unsigned char>(in[at + k])) << (8 * k);
    at += 4;
    return true;
}

bool IsSwitch(const std::string& argument)
{
    std::string lower = argument;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const char* name : {"/open", "/print", "/encrypt", "/decrypt", "/des", "/idea", "/3xdes", "/usekeyfile"})
        if (lower == name) return true;
    return lower.rfind("/pass:", 0) == 0 || lower.rfind("/masterpass:", 0) == 0;
}

// The user id of the process at the other end of `fd`; -1 when it cannot be told.
long PeerUid(int fd)
{
    struct ucred credentials
    {
    };
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return -1;
    return static_cast<long>(credentials.uid);
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::send(fd, data, size, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Connects to the window listening at `path`, if it is this user's: the socket file must be this
// user's, and so must the process that answers.
int ConnectToWindow(const std::string& path, uid_t uid)
{
    if (!SocketIsOwnedBy(path, uid)) return -1;
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        PeerUid(fd) != static_cast<long>(uid)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool FolderIsPrivate(const std::string& folder, uid_t uid)
{
    struct stat st
    {
    };
    if (folder.empty() || ::lstat(folder.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

bool SocketIsOwnedBy(const std::string& path, uid_t uid)
{
    struct stat st
    {
    };
    return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == uid;
}

TKV_InstancePlace InstancePlace(const std::string& runtimeFolder, const std::string& temporaryFolder, uid_t uid)
{
    const std::string user = std::to_string(uid);
    std::string folder;
    if (FolderIsPrivate(runtimeFolder, uid)) {
        folder = runtimeFolder;
    } else if (!temporaryFolder.empty()) {
        // A folder made by another user under this name is never used: it is not private to this one.
        folder = temporaryFolder + "/kelvane-" + user;
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
        if (!FolderIsPrivate(folder, uid)) return {};
    }
    if (folder.empty()) return {};
    TKV_InstancePlace place;
    place.Folder = folder;
    place.Socket = folder + "/kelvane-" + user + ".socket";
    place.Lock = folder + "/kelvane-" + user + ".lock";
    // The socket's whole path must fit the address of a local socket.
    if (place.Socket.size() >= sizeof(sockaddr_un::sun_path)) return {};
    return place;
}

TKV_InstancePlace InstancePlace()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* temporary = std::getenv("TMPDIR");
    return InstancePlace(runtime != nullptr ? runtime : "",
                         temporary != nullptr && *temporary != '\0' ? temporary : "/tmp", ::getuid());
}

std::vector<std::string> ArgumentsForHandOver(int argc, const char* const* argv, const std::string& workingDirectory)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i] != nullptr ? argv[i] : "";
        if (!IsSwitch(argument) && !argument.empty() && argument.front() != '/')
            argument = workingDirectory + (workingDirectory.ends_with('/') ? "" : "/") + argument;
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

QByteArray EncodeCommandLine(const std::vector<std::string>& arguments)
{
    QByteArray out(kMagic, kMagicLength);
    PutLength(out, static_cast<quint32>(arguments.size()));
    for (const std::string& argument : arguments) {
        PutLength(out, static_cast<quint32>(argument.size()));
        out.append(argument.data(), static_cast<qsizetype>(argument.size()));
    }
    return out;
}

bool DecodeCommandLine(const QByteArray& bytes, QStringList& arguments, bool& malformed)
{
    arguments.clear();
    malformed = false;
    const QByteArray magic(kMagic, kMagicLength);
    if (!magic.startsWith(bytes.left(kMagicLength))) {
        malformed = true;
        return false;
    }
    qsizetype at = kMagicLength;
    quint32 count = 0;
    if (bytes.size() < kMagicLength || !TakeLength(bytes, at, count)) {
        malformed = bytes.size() > kMaxMessage;
        return false;
    }
    for (quint32 k = 0; k < count; ++k) {
        quint32 length = 0;
        if (!TakeLength(bytes, at, length) || bytes.size() - at < static_cast<qsizetype>(length)) {
            arguments.clear();
            malformed = bytes.size() > kMaxMessage || length > kMaxMessage;
            return false;
        }
        // As the program's own arguments are read.
        arguments.append(QString::fromLocal8Bit(bytes.constData() + at, static_cast<qsizetype>(length)));
        at += static_cast<qsizetype>(length);
    }
    if (at != bytes.size()) {
        arguments.clear();
        malformed = true;
        return false;
    }
    return true;
}

// ---- A start's side

TKV_InstanceClaim::TKV_InstanceClaim(TKV_InstancePlace place) : place_(std::move(place))
{
    if (!place_.Valid()) return;
    lockFd_ = ::open(place_.Lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lockFd_ < 0) return;
    while (::flock(lockFd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            Unlock();
            return;
        }
    }
}

TKV_InstanceClaim::~TKV_InstanceClaim()
{
    Unlock();
}

void TKV_InstanceClaim::Unlock()
{
    if (lockFd_ < 0) return;
    ::close(lockFd_);
    lockFd_ = -1;
}

void TKV_InstanceClaim::Listening()
{
    Unlock();
}

bool TKV_InstanceClaim::HandOver(const std::vector<std::string>& arguments, int& exitStatus)
{
    return HandOver(arguments, exitStatus, 3);
}

bool TKV_InstanceClaim::HandOver(const std::vector<std::string>& arguments, int& exitStatus, int tries)
{
    // Without the lock two starts could both take themselves for the window.
    if (lockFd_ < 0) return false;
    const uid_t uid = ::getuid();
    const int fd = ConnectToWindow(place_.Socket, uid);
    if (fd < 0) {
        // Left by a window that ended; one of another user is never touched (and never listened beside).
        if (SocketIsOwnedBy(place_.Socket, uid)) ::unlink(place_.Socket.c_str());
        return false;
    }
    QByteArray message = EncodeCommandLine(arguments);
    const bool sent = WriteAll(fd, message.constData(), static_cast<std::size_t>(message.size()));
    SecureZero(message.data(), static_cast<std::size_t>(message.size()));
    // The socket stays open both ways: a window reads an end of input as the start having gone.
    // The window works on it in turn; the next start need not wait for that.
    Unlock();
    char answer = 0;
    ssize_t got = 0;
    do {
        got = sent ? ::recv(fd, &answer, 1, 0) : 0;
    } while (got < 0 && errno == EINTR);
    ::close(fd);
    if (got == 1 && answer == kAnswerNotTaken && tries > 1) {
        // The window was closing: this start is to be the window after all, once it holds the lock.
        lockFd_ = ::open(place_.Lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (lockFd_ >= 0 && ::flock(lockFd_, LOCK_EX) != 0) Unlock();
        return HandOver(arguments, exitStatus, tries - 1);
    }
    exitStatus = got == 1 && answer == kAnswerAllProcessed ? 0 : 1;
    return true;
}

// ---- The window's side

TKV_InstanceServer::TKV_InstanceServer(Receiver receiver, QObject* parent)
    : QObject(parent), receiver_(std::move(receiver))
{
}

TKV_InstanceServer::~TKV_InstanceServer()
{
    Close();
}

bool TKV_InstanceServer::Listen(const QString& socketPath)
{
    Close();
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath)) {
        delete server_;
        server_ = nullptr;
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &TKV_InstanceServer::Accept);
    return true;
}

void TKV_InstanceServer::Close()
{
    if (server_ == nullptr) return;
    server_->close();
    delete server_;
    server_ = nullptr;
}

bool TKV_InstanceServer::IsListening() const
{
    return server_ != nullptr && server_->isListening();
}

void TKV_InstanceServer::Accept()
{
    while (server_ != nullptr && server_->hasPendingConnections()) {
        QLocalSocket* socket = server_->nextPendingConnection();
        // Only this user's own starts are heard; the folder is private, this checks the process too.
        if (PeerUid(static_cast<int>(socket->socketDescriptor())) != static_cast<long>(::getuid())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            if (socket->property("taken").toBool()) return;
            Forget(socket);
            socket->deleteLater();
        });
        Read(socket);
    }
}

void TKV_InstanceServer::Read(QLocalSocket* socket)
{
    if (socket->property("taken").toBool()) return;
    QByteArray& bytes = buffers_[socket];
    // Room for a usual command line at once, so that the text is seldom left behind by a reallocation.
    if (bytes.capacity() < 4096) bytes.reserve(4096);
    bytes.append(socket->readAll());
    QStringList arguments;
    bool malformed = false;
    const bool whole = DecodeCommandLine(bytes, arguments, malformed);
    if (!whole && !malformed) return;
    Forget(socket);
    if (malformed) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    socket->setProperty("taken", true);
    QPointer<QLocalSocket> guarded(socket);
    receiver_(std::move(arguments), [guarded](char answer) {
        if (!guarded) return;
        guarded->write(&answer, 1);
        guarded->waitForBytesWritten(1000);
        guarded->disconnectFromServer();
        guarded->deleteLater();
    });
}

void TKV_InstanceServer::Forget(QLocalSocket* socket)
{
    const auto found = buffers_.find(socket);
    if (found == buffers_.end()) return;
    SecureZero(found->data(), static_cast<std::size_t>(found->size()));
    buffers_.erase(found);
}

void WipeArguments(QStringList& arguments)
{
    for (QString& argument : arguments) {
        // Written in place only when this list holds the one copy of the text.
        if (!argument.isDetached()) continue;
        SecureZero(argument.data(), static_cast<std::size_t>(argument.size()) * sizeof(QChar));
    }
    arguments.clear();
}

void WipeArguments(std::vector<std::string>& arguments)
{
    for (std::string& argument : arguments)
        SecureZero(argument.data(), argument.size());
    arguments.clear();
}
