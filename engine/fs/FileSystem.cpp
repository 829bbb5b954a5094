// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/fs/FileSystem.h"

#include "engine/fs/TestSeams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/syscall.h>
#endif

namespace {

// A hidden name for a temporary file. It does not repeat the final name, which may already be as
// long as a name can be.
std::string UniqueName()
{
    static std::mt19937_64 generator{std::random_device{}()};
    char name[48];
    std::snprintf(name, sizeof name, ".kvtmp-%d-%016llx", static_cast<int>(::getpid()),
                  static_cast<unsigned long long>(generator()));
    return name;
}

// Writes all bytes at `offset`, or at the current offset when it is negative; false on any
// failure, including a write that makes no progress.
bool WriteFully(int fd, const void* data, std::size_t count, long long offset = -1)
{
    const auto* p = static_cast<const unsigned char*>(data);
    while (count > 0) {
        const ssize_t n = offset < 0 ? ::write(fd, p, count) : ::pwrite(fd, p, count, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        count -= static_cast<std::size_t>(n);
        if (offset >= 0) offset += n;
    }
    return true;
}

// False (errno set) when a test makes this write fail; always true in the programs users run.
bool SeamAllowsWrite([[maybe_unused]] const void* data, [[maybe_unused]] std::size_t count) noexcept
{
#if defined(KELVANE_TEST_SEAMS)
    if (testseams::WriteTap != nullptr) testseams::WriteTap(data, count);
    if (testseams::WriteFails(count)) {
        errno = ENOSPC; // as on a full disk
        return false;
    }
#endif
    return true;
}

// Opens the directory `dir` ("" is the working directory); a path too long for the system to take
// whole is opened one component at a time, each relative to the one before, as the system would
// resolve it (links in it followed).
int OpenDirectory(const std::string& dir)
{
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    const std::string path = dir.empty() ? std::string(".") : dir;
    const int fd = ::open(path.c_str(), kFlags);
    if (fd >= 0 || errno != ENAMETOOLONG) return fd;
    int at = ::open(path[0] == '/' ? "/" : ".", kFlags);
    std::size_t start = 0;
    while (at >= 0 && start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) {
            const int next = ::openat(at, path.substr(start, end - start).c_str(), kFlags);
            const int saved = errno;
            ::close(at);
            errno = saved;
            at = next;
        }
        start = end + 1;
    }
    return at;
}

// What an lstat() of the name gives, relative to its folder when the path is too long to take whole.
bool StatName(const std::string& path, struct stat& st)
{
    if (::lstat(path.c_str(), &st) == 0) return true;
    if (errno != ENAMETOOLONG) return false;
    Folder folder;
    return folder.OpenFor(path) && ::fstatat(folder.Descriptor(), NameOf(path).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

FileKind KindOfMode(mode_t mode)
{
    if (S_ISREG(mode)) return FileKind::Regular;
    if (S_ISDIR(mode)) return FileKind::Directory;
    return FileKind::Other;
}

} // namespace

FileKind GetFileKind(const std::string& path)
{
    struct stat st;
    return StatName(path, st) ? KindOfMode(st.st_mode) : FileKind::Missing;
}

long long GetFileSize(const std::string& path)
{
    struct stat st;
    if (!StatName(path, st) || !S_ISREG(st.st_mode)) return -1;
    return static_cast<long long>(st.st_size);
}

std::string DirectoryOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return {};
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string JoinPath(const std::string& dir, const std::string& name)
{
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

bool NameFitsItsDirectory(const std::string& path)
{
    Folder folder;
    return !folder.OpenFor(path) || folder.NameFits(NameOf(path));
}

bool RemoveName(const std::string& path)
{
    Folder folder;
    if (!folder.OpenFor(path)) return false;
    const std::string name = NameOf(path);
    if (::unlinkat(folder.Descriptor(), name.c_str(), 0) == 0) {
        folder.Flush();
        return true;
    }
    if (errno != EISDIR && errno != EPERM) return false;
    const int saved = errno;
    if (::unlinkat(folder.Descriptor(), name.c_str(), AT_REMOVEDIR) == 0) return true;
    if (errno == ENOTDIR) errno = saved;
    return false;
}

Folder::~Folder()
{
    Close();
}

Folder::Folder(Folder&& other) noexcept : fd_(other.fd_)
{
    other.fd_ = -1;
}

Folder& Folder::operator=(Folder&& other) noexcept
{
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

void Folder::Close() noexcept
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool Folder::OpenFor(const std::string& path)
{
    Close();
    fd_ = OpenDirectory(DirectoryOf(path));
    return fd_ >= 0;
}

bool Folder::OpenSameAs(const Folder& other)
{
    Close();
    if (other.fd_ < 0) {
        errno = EBADF;
        return false;
    }
    fd_ = ::fcntl(other.fd_, F_DUPFD_CLOEXEC, 0);
    return fd_ >= 0;
}

bool Folder::IsOpen() const noexcept
{
    return fd_ >= 0;
}

FileKind Folder::KindOf(const std::string& name) const
{
    struct stat st;
    if (fd_ < 0 || ::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return FileKind::Missing;
    return KindOfMode(st.st_mode);
}

bool Folder::NameFits(const std::string& name) const
{
    const long limit = fd_ >= 0 ? ::fpathconf(fd_, _PC_NAME_MAX) : -1;
    return limit < 0 || name.size() <= static_cast<std::size_t>(limit);
}

bool Folder::Flush() const
{
    if (fd_ < 0) return false;
    return ::fsync(fd_) == 0 || errno == EINVAL; // some file systems cannot sync directories
}

ReplacementFile::~ReplacementFile()
{
    Discard();
}

bool ReplacementFile::Open(const std::string& finalPath, bool plainData)
{
    Folder folder;
    if (!folder.OpenFor(finalPath)) return false;
    return Open(folder, NameOf(finalPath), plainData);
}

bool ReplacementFile::Open(const Folder& folder, const std::string& finalName, bool plainData)
{
    Discard();
    // The final name must be free for a file or hold one: a directory there could never be replaced.
    if (folder.KindOf(finalName) == FileKind::Directory) {
        errno = EISDIR;
        return false;
    }
    if (!folder_.OpenSameAs(folder)) return false;
    finalName_ = finalName;
    plainData_ = plainData;
    owner_ = group_ = -1;
    const int dir = folder_.Descriptor();
    // Owner-only from the first byte; open() applies the mode before the file can be opened by anyone
    // else. The final mode comes before the final name.
    constexpr mode_t kMode = S_IRUSR | S_IWUSR;
#if defined(KELVANE_TEST_SEAMS)
    // Tests take the path of systems without O_TMPFILE.
    const bool allowUnnamed = !testseams::NamedTemporaryOnly();
#else
    constexpr bool allowUnnamed = true;
#endif
#if defined(__linux__) && defined(O_TMPFILE)
    // An unnamed file cannot be left behind by a crash; /proc is needed to give it a name later.
    if (allowUnnamed && ::access("/proc/self/fd", X_OK) == 0) {
        fd_ = ::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, kMode);
        if (fd_ >= 0) return true;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
    }
#endif
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string candidate = UniqueName();
        fd_ = ::openat(dir, candidate.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, kMode);
        if (fd_ >= 0) {
            tempName_ = candidate;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

bool ReplacementFile::WriteAll(const void* data, std::size_t count)
{
    return fd_ >= 0 && SeamAllowsWrite(data, count) && WriteFully(fd_, data, count);
}

bool ReplacementFile::WriteAt(const void* data, std::size_t count, long long offset)
{
    return fd_ >= 0 && offset >= 0 && SeamAllowsWrite(data, count) && WriteFully(fd_, data, count, offset);
}

void ReplacementFile::GiveOwner(unsigned owner, unsigned group)
{
    owner_ = static_cast<long>(owner);
    group_ = static_cast<long>(group);
}

bool ReplacementFile::SetFinalMode(int finalMode)
{
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    if (owner_ >= 0 && ::fchown(fd_, static_cast<uid_t>(owner_), static_cast<gid_t>(group_)) != 0) {
        // Not the owner, then perhaps the group (one of ours); otherwise the file stays the user's.
        [[maybe_unused]] const int group = ::fchown(fd_, static_cast<uid_t>(-1), static_cast<gid_t>(group_));
    }
    // The final mode before the final name: nobody may open the file with more than it allows.
    if (finalMode >= 0 && ::fchmod(fd_, static_cast<mode_t>(finalMode)) != 0) {
        const int saved = errno;
        Discard();
        errno = saved;
        return false;
    }
    return true;
}

bool ReplacementFile::Flush()
{
    if (fd_ >= 0 && ::fsync(fd_) == 0) return true;
    const int saved = errno;
    Discard();
    errno = saved;
    return false;
}

ReplacementFile::CommitResult ReplacementFile::Name(bool mayReplace)
{
    if (fd_ < 0) return CommitResult::Failed;
    const int dir = folder_.Descriptor();
    bool named = false;
    if (tempName_.empty()) {
        const std::string procPath = "/proc/self/fd/" + std::to_string(fd_);
        if (!mayReplace) {
            // linkat() never replaces: the unnamed file takes the final name only while it is free.
            if (::linkat(AT_FDCWD, procPath.c_str(), dir, finalName_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
                const bool exists = errno == EEXIST;
                Discard();
                return exists ? CommitResult::TargetExists : CommitResult::Failed;
            }
            named = true;
        } else {
            // Give the unnamed file a hidden name first: linkat() cannot replace, rename() can, atomically.
            for (int attempt = 0; attempt < 16 && tempName_.empty(); ++attempt) {
                const std::string candidate = UniqueName();
                if (::linkat(AT_FDCWD, procPath.c_str(), dir, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0)
                    tempName_ = candidate;
                else if (errno != EEXIST)
                    break;
            }
            if (tempName_.empty()) {
                Discard();
                return CommitResult::Failed;
            }
        }
    }
    if (!named) {
        bool renamed = false;
        if (mayReplace) {
            renamed = ::renameat(dir, tempName_.c_str(), dir, finalName_.c_str()) == 0;
        } else {
#if defined(__linux__) && defined(SYS_renameat2)
            // RENAME_NOREPLACE = 1; called through syscall() to need no new glibc.
            renamed = ::syscall(SYS_renameat2, dir, tempName_.c_str(), dir, finalName_.c_str(), 1u) == 0;
            if (!renamed && (errno == EINVAL || errno == ENOSYS))
#endif
            {
                // linkat() refuses an existing name, then the temporary name goes.
                renamed = ::linkat(dir, tempName_.c_str(), dir, finalName_.c_str(), 0) == 0;
                if (renamed) ::unlinkat(dir, tempName_.c_str(), 0);
            }
            if (!renamed && (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS)) {
                // Neither renameat2 nor hard links here (some network and FUSE mounts): the name is looked
                // at right before a plain rename, so only a file appearing in that instant is replaced.
                if (folder_.KindOf(finalName_) != FileKind::Missing)
                    errno = EEXIST;
                else
                    renamed = ::renameat(dir, tempName_.c_str(), dir, finalName_.c_str()) == 0;
            }
        }
        if (!renamed) {
            const bool exists = !mayReplace && errno == EEXIST;
            Discard();
            return exists ? CommitResult::TargetExists : CommitResult::Failed;
        }
    }
    tempName_.clear();
#if defined(KELVANE_TEST_SEAMS)
    testseams::Pause(FilePause::OutputNamed);
#endif
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return closed ? CommitResult::Done : CommitResult::Failed;
}

bool ReplacementFile::FlushFolder()
{
    return folder_.Flush();
}

ReplacementFile::CommitResult ReplacementFile::Commit(bool mayReplace, int finalMode)
{
    if (!SetFinalMode(finalMode) || !Flush()) return CommitResult::Failed;
    const CommitResult named = Name(mayReplace);
    if (named != CommitResult::Done) return named;
    return FlushFolder() ? CommitResult::Done : CommitResult::Failed;
}

void ReplacementFile::Discard() noexcept
{
    if (fd_ >= 0) {
        if (plainData_) {
            // Plain data must not linger in freed blocks: overwrite what was written, then flush.
            struct stat st;
            if (::fstat(fd_, &st) == 0 && st.st_size > 0) {
                static const unsigned char zeros[65536] = {};
                long long remaining = st.st_size;
                bool ok = ::lseek(fd_, 0, SEEK_SET) == 0;
                while (ok && remaining > 0) {
                    const std::size_t n = remaining < 65536 ? static_cast<std::size_t>(remaining) : sizeof zeros;
                    ok = WriteFully(fd_, zeros, n);
                    remaining -= static_cast<long long>(n);
                }
                ::fsync(fd_);
                // The file goes away below whether or not this succeeds.
                [[maybe_unused]] const int truncated = ::ftruncate(fd_, 0);
            }
        }
        ::close(fd_);
        fd_ = -1;
    }
    if (!tempName_.empty()) {
        if (folder_.IsOpen()) ::unlinkat(folder_.Descriptor(), tempName_.c_str(), 0);
        tempName_.clear();
    }
}
