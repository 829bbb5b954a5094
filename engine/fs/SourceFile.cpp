// SPDX-License-Identifier: GPL-3.0-or-later
// SourceFile on POSIX: the file opened relative to its folder's descriptor, every later step on its
// descriptor or on names relative to that folder.
#include "engine/fs/SourceFile.h"

#include "engine/fs/TestSeams.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/syscall.h>
#endif

namespace {

FileIdentity IdentityOf(const struct stat& st)
{
    FileIdentity id;
    id.known = true;
    id.device = static_cast<unsigned long long>(st.st_dev);
    id.inode = static_cast<unsigned long long>(st.st_ino);
    id.size = static_cast<long long>(st.st_size);
    id.mtimeSeconds = static_cast<long long>(st.st_mtim.tv_sec);
    id.mtimeNanoseconds = static_cast<long long>(st.st_mtim.tv_nsec);
    return id;
}

// Renames `from` to `to` in the folder `dir`, failing with EEXIST when `to` exists; never replaces.
bool RenameNoReplaceAt(int dir, const std::string& from, const std::string& to)
{
#if defined(__linux__) && defined(SYS_renameat2)
    // RENAME_NOREPLACE = 1; called through syscall() to need no new glibc.
    if (::syscall(SYS_renameat2, dir, from.c_str(), dir, to.c_str(), 1u) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    // Fallback for file systems without renameat2: linkat() refuses an existing name, then the old
    // name goes. (There is a moment with both names, never one where `to` is replaced.)
    if (::linkat(dir, from.c_str(), dir, to.c_str(), 0) != 0) return false;
    if (::unlinkat(dir, from.c_str(), 0) != 0) {
        const int saved = errno;
        ::unlinkat(dir, to.c_str(), 0);
        errno = saved;
        return false;
    }
    return true;
}

} // namespace

FileIdentity IdentityOfRegularFile(const std::string& path)
{
    Folder folder;
    struct stat st;
    if (!folder.OpenFor(path) || ::fstatat(folder.Descriptor(), NameOf(path).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode))
        return {};
    return IdentityOf(st);
}

SourceFile::~SourceFile()
{
    if (writable_ >= 0) ::close(writable_);
    if (fd_ >= 0) ::close(fd_);
}

bool SourceFile::Refuse(unsigned mode) noexcept
{
    notRegular_ = true;
    errno = S_ISLNK(mode) ? ELOOP : S_ISDIR(mode) ? EISDIR : EINVAL;
    return false;
}

bool SourceFile::Open(const std::string& path, Links links)
{
    notRegular_ = false;
    struct stat st;
    // O_NONBLOCK: a FIFO put in the file's place after the check must not block the open.
    constexpr int kRead = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (links == Links::Follow) {
        fd_ = ::open(path.c_str(), kRead);
    } else {
        if (!folder_.OpenFor(path)) return false;
        name_ = NameOf(path);
        const int dir = folder_.Descriptor();
        if (::fstatat(dir, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
        if (!S_ISREG(st.st_mode)) return Refuse(st.st_mode);
        fd_ = ::openat(dir, name_.c_str(), kRead | O_NOFOLLOW);
        // Replaced by a link since it was examined.
        if (fd_ < 0) {
            notRegular_ = errno == ELOOP;
            return false;
        }
    }
    if (fd_ < 0) return false;
    if (::fstat(fd_, &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) return Refuse(st.st_mode);
    opened_ = IdentityOf(st);
    mode_ = static_cast<int>(st.st_mode & 07777);
    owner_ = static_cast<unsigned>(st.st_uid);
    group_ = static_cast<unsigned>(st.st_gid);
    links_ = static_cast<unsigned long long>(st.st_nlink);
    return true;
}

bool SourceFile::UnchangedSinceOpen(FileIdentity& now) const
{
    struct stat st;
    if (::fstat(fd_, &st) != 0) return false;
    now = IdentityOf(st);
    return now == opened_;
}

bool SourceFile::NameRefersToIt(const std::string& name) const
{
    struct stat st;
    return fd_ >= 0 && folder_.IsOpen() &&
           ::fstatat(folder_.Descriptor(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           static_cast<unsigned long long>(st.st_dev) == opened_.device &&
           static_cast<unsigned long long>(st.st_ino) == opened_.inode;
}

std::size_t SourceFile::Read(void* data, std::size_t count)
{
    errno = 0;
#if defined(KELVANE_TEST_SEAMS)
    if (testseams::ReadFails(count)) {
        errno = EIO; // as a bad sector would
        return 0;
    }
#endif
    auto* p = static_cast<unsigned char*>(data);
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::read(fd_, p + got, count - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        if (n == 0) {
            errno = 0;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
#if defined(KELVANE_TEST_SEAMS)
    testseams::BytesRead(got);
#endif
    return got;
}

unsigned long long SourceFile::CurrentLinkCount() const
{
    struct stat st;
    return fd_ >= 0 && ::fstat(fd_, &st) == 0 ? static_cast<unsigned long long>(st.st_nlink) : 0;
}

bool SourceFile::OpenForOverwrite()
{
    if (fd_ < 0 || !folder_.IsOpen()) {
        errno = EBADF;
        return false;
    }
    if (writable_ >= 0) return true;
    constexpr int kWrite = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    const bool throughProc = ::access(self.c_str(), F_OK) == 0;
    const auto reopen = [&] {
        if (throughProc) return ::open(self.c_str(), kWrite);
        // No /proc: by the name, never through a link, and kept only when it is this very file.
        const int fd = ::openat(folder_.Descriptor(), name_.c_str(), kWrite | O_NOFOLLOW);
        struct stat st;
        if (fd >= 0 && (::fstat(fd, &st) != 0 || static_cast<unsigned long long>(st.st_dev) != opened_.device ||
                        static_cast<unsigned long long>(st.st_ino) != opened_.inode)) {
            ::close(fd);
            errno = ESTALE;
            return -1;
        }
        return fd;
    };
    writable_ = reopen();
    if (writable_ >= 0 || errno != EACCES) return writable_ >= 0;
    // A read-only file of our own: the owner's write bit for the opening only, on the descriptor that
    // was checked. Not for a file with other names: they share the permissions.
    struct stat st;
    if (::fstat(fd_, &st) != 0 || st.st_nlink > 1 || (st.st_mode & S_IWUSR) != 0) {
        errno = EACCES;
        return false;
    }
    const mode_t mode = st.st_mode & 07777;
    if (::fchmod(fd_, mode | S_IWUSR) != 0) return false;
    writable_ = reopen();
    const int saved = errno;
    const bool restored = ::fchmod(fd_, mode) == 0;
    errno = saved;
    if (writable_ >= 0 && !restored) {
        // Its mode must not stay changed: rather no wipe than a file left writable.
        const int error = errno;
        ::close(writable_);
        writable_ = -1;
        errno = error;
        return false;
    }
    return writable_ >= 0;
}

bool SourceFile::Overwrite(const std::uint8_t* pattern, std::size_t patternSize)
{
    struct stat st;
    if (writable_ < 0 || patternSize == 0 || ::fstat(writable_, &st) != 0) return false;
    const long long size = static_cast<long long>(st.st_size);
    long long written = 0;
    while (written < size) {
        const auto block =
            static_cast<std::size_t>(std::min<long long>(static_cast<long long>(patternSize), size - written));
        const ssize_t n = ::pwrite(writable_, pattern, block, static_cast<off_t>(written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += n;
    }
    // The pattern must reach the disk before the truncation frees the blocks.
    return ::fsync(writable_) == 0;
}

SourceFile::Step SourceFile::Rename(const std::string& to)
{
    if (!StillNamed()) return Step::TakenOver;
    const int dir = folder_.Descriptor();
    if (!RenameNoReplaceAt(dir, name_, to)) return errno == EEXIST ? Step::NameTaken : Step::Failed;
    if (!NameRefersToIt(to)) {
        // Another file took the name between the check and the rename, and was moved: it goes back.
        RenameNoReplaceAt(dir, to, name_);
        return Step::TakenOver;
    }
    name_ = to;
    return Step::Done;
}

bool SourceFile::Truncate()
{
    const int fd = writable_ >= 0 ? writable_ : -1;
    if (fd < 0) {
        errno = EBADF;
        return false;
    }
    return ::ftruncate(fd, 0) == 0;
}

SourceFile::Step SourceFile::Erase()
{
    if (!StillNamed()) return Step::TakenOver;
#if defined(KELVANE_TEST_SEAMS)
    testseams::Pause(FilePause::RemovalChecked);
#endif
    // POSIX has no removal of a name on the condition that it still refers to a given file: between
    // the check above and this call another user who may write the folder could put another file
    // under the name, which would then lose it (as that user could have removed it). No file but this
    // one is ever written, truncated or given another mode.
    if (::unlinkat(folder_.Descriptor(), name_.c_str(), 0) != 0) return Step::Failed;
    folder_.Flush();
    return Step::Done;
}
