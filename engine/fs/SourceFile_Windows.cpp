// SPDX-License-Identifier: GPL-3.0-or-later
// SourceFile on Windows. A file's identity is its volume serial number and file index; its content
// version is its size and last-write time. Win32 has no calls relative to a folder: names are full
// paths in the folder held open (FileSystem_Windows.cpp), a handle opened by a name is kept only once
// its identity is the checked file's, and the file is renamed and deleted through its own handle.
#include "engine/fs/SourceFile.h"

#include "engine/fs/TestSeams.h"
#include "engine/fs/WinText.h"

#include "engine/fs/WindowsHeader.h"
#include <algorithm>
#include <cerrno>

// FileSystem_Windows.cpp
bool RenameHandle(void* handle, const std::string& to, bool replace);
bool DeleteThroughHandle(void* handle);

namespace {

// 100-nanosecond ticks from 1601 to 1970.
constexpr long long kUnixEpochTicks = 116444736000000000LL;
constexpr DWORD kShownAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info)
{
    FileIdentity id;
    id.known = true;
    id.device = info.dwVolumeSerialNumber;
    id.inode = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    id.size = static_cast<long long>((static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    const long long ticks =
        static_cast<long long>((static_cast<unsigned long long>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                               info.ftLastWriteTime.dwLowDateTime);
    id.mtimeSeconds = (ticks - kUnixEpochTicks) / 10000000;
    id.mtimeNanoseconds = ((ticks - kUnixEpochTicks) % 10000000) * 100;
    return id;
}

bool IsRegular(const BY_HANDLE_FILE_INFORMATION& info)
{
    return (info.dwFileAttributes &
            (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
}

// Opens the name itself (a reparse point is not followed) with `access`, sharing what the file's other
// handles need.
HANDLE OpenItself(const std::string& path, DWORD access, DWORD share)
{
    return ::CreateFileW(WidePath(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

} // namespace

FileIdentity IdentityOfRegularFile(const std::string& path)
{
    // Opened only to read its attributes, the reparse point itself rather than what it leads to.
    HANDLE handle = OpenItself(path, FILE_READ_ATTRIBUTES, kShareAll);
    if (handle == INVALID_HANDLE_VALUE) return {};
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok =
        ::GetFileInformationByHandle(handle, &info) && IsRegular(info) && ::GetFileType(handle) == FILE_TYPE_DISK;
    ::CloseHandle(handle);
    return ok ? IdentityOf(info) : FileIdentity{};
}

SourceFile::~SourceFile()
{
    if (writable_ != nullptr) ::CloseHandle(writable_);
    if (handle_ != nullptr) ::CloseHandle(handle_);
}

void SourceFile::Close() noexcept
{
    if (handle_ != nullptr) ::CloseHandle(handle_);
    handle_ = nullptr;
    folder_.Unpin();
}

bool SourceFile::Refuse(unsigned attributes) noexcept
{
    notRegular_ = true;
    errno = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? ELOOP
            : (attributes & FILE_ATTRIBUTE_DIRECTORY)   ? EISDIR
                                                        : EINVAL;
    return false;
}

bool SourceFile::Open(const std::string& path, Links links)
{
    notRegular_ = false;
    const bool follow = links == Links::Follow;
    std::string full = path;
    if (!follow) {
        if (!folder_.OpenFor(path)) return false;
        name_ = NameOf(path);
        full = folder_.PathOf(name_);
        const DWORD attributes = ::GetFileAttributesW(WidePath(full).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            SetErrnoFromWin32();
            return false;
        }
        if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
            return Refuse(attributes);
    }
    // Others may go on reading, writing and renaming, as on POSIX: a change is seen by
    // UnchangedSinceOpen().
    HANDLE handle = ::CreateFileW(WidePath(full).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        SetErrnoFromWin32();
        return false;
    }
    handle_ = handle;
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle, &info)) {
        SetErrnoFromWin32();
        return false;
    }
    // Replaced by a reparse point since it was examined, or a device such as NUL.
    if (!IsRegular(info)) return Refuse(info.dwFileAttributes);
    if (::GetFileType(handle) != FILE_TYPE_DISK) return Refuse(0);
    opened_ = IdentityOf(info);
    mode_ = static_cast<int>(info.dwFileAttributes & kShownAttributes);
    links_ = info.nNumberOfLinks;
    return true;
}

bool SourceFile::UnchangedSinceOpen(FileIdentity& now) const
{
    BY_HANDLE_FILE_INFORMATION info;
    if (handle_ != nullptr) {
        if (!::GetFileInformationByHandle(handle_, &info)) return false;
        now = IdentityOf(info);
        return now == opened_;
    }
    // Let go of (Close()): its name is opened again, and only the very file counts.
    if (!folder_.IsOpen()) return false;
    now = IdentityOfRegularFile(folder_.PathOf(name_));
    return now == opened_;
}

// Compared with the identity taken when it was opened, not with what its handle says now: wine answers
// for a handle through the name it was opened by, which a rename took.
bool SourceFile::NameRefersToIt(const std::string& name) const
{
    if (!opened_.known || !folder_.IsOpen()) return false;
    HANDLE handle = OpenItself(folder_.PathOf(name), FILE_READ_ATTRIBUTES, kShareAll);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool same = ::GetFileInformationByHandle(handle, &info) && IdentityOf(info).device == opened_.device &&
                      IdentityOf(info).inode == opened_.inode;
    ::CloseHandle(handle);
    return same;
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
    HANDLE handle = handle_;
    while (got < count) {
        const std::size_t left = count - got;
        const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD n = 0;
        if (!::ReadFile(handle, p + got, chunk, &n, nullptr)) {
            SetErrnoFromWin32();
            break;
        }
        if (n == 0) {
            errno = 0;
            break;
        }
        got += n;
    }
#if defined(KELVANE_TEST_SEAMS)
    testseams::BytesRead(got);
#endif
    return got;
}

unsigned long long SourceFile::CurrentLinkCount() const
{
    BY_HANDLE_FILE_INFORMATION info;
    HANDLE handle = writable_ != nullptr ? writable_ : handle_;
    if (handle != nullptr) return ::GetFileInformationByHandle(handle, &info) ? info.nNumberOfLinks : links_;
    // Let go of: through its name, when that is still this file (none of its names is known otherwise).
    handle = OpenItself(folder_.PathOf(name_), FILE_READ_ATTRIBUTES, kShareAll);
    if (handle == INVALID_HANDLE_VALUE) return links_;
    unsigned long long links = links_;
    if (::GetFileInformationByHandle(handle, &info) && IdentityOf(info).device == opened_.device &&
        IdentityOf(info).inode == opened_.inode)
        links = info.nNumberOfLinks;
    ::CloseHandle(handle);
    return links;
}

bool SourceFile::OpenForOverwrite()
{
    if (writable_ != nullptr) return true;
    if (!folder_.IsOpen()) {
        errno = EBADF;
        return false;
    }
    const std::string full = folder_.PathOf(name_);
    // Shared for reading and renaming only, so nobody writes it meanwhile; kept only when it is the very
    // file that was checked.
    const auto reopen = [&] {
        HANDLE h = OpenItself(full, GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE);
        if (h == INVALID_HANDLE_VALUE) return h;
        BY_HANDLE_FILE_INFORMATION info;
        if (!::GetFileInformationByHandle(h, &info) || !IsRegular(info) || ::GetFileType(h) != FILE_TYPE_DISK ||
            IdentityOf(info).device != opened_.device || IdentityOf(info).inode != opened_.inode) {
            ::CloseHandle(h);
            ::SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        return h;
    };
    HANDLE handle = reopen();
    if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED && CurrentLinkCount() <= 1) {
        // Read-only: Windows opens no such file for writing, not even for an administrator. The attribute
        // is lifted through a handle on the checked file for the opening only, and put back at once.
        HANDLE attributes = OpenItself(full, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareAll);
        BY_HANDLE_FILE_INFORMATION info;
        FILE_BASIC_INFO before{};
        if (attributes != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(attributes, &info) &&
            IdentityOf(info).device == opened_.device && IdentityOf(info).inode == opened_.inode &&
            ::GetFileInformationByHandleEx(attributes, FileBasicInfo, &before, sizeof before) &&
            (before.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
            FILE_BASIC_INFO writable = before;
            writable.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
            if (writable.FileAttributes == 0) writable.FileAttributes = FILE_ATTRIBUTE_NORMAL;
            if (::SetFileInformationByHandle(attributes, FileBasicInfo, &writable, sizeof writable)) {
                handle = reopen();
                const DWORD error = ::GetLastError();
                ::SetFileInformationByHandle(attributes, FileBasicInfo, &before, sizeof before);
                ::SetLastError(error);
            }
        }
        const DWORD error = ::GetLastError();
        if (attributes != INVALID_HANDLE_VALUE) ::CloseHandle(attributes);
        ::SetLastError(error);
    }
    if (handle == INVALID_HANDLE_VALUE) {
        SetErrnoFromWin32();
        return false;
    }
    writable_ = handle;
    return true;
}

bool SourceFile::Overwrite(const std::uint8_t* pattern, std::size_t patternSize)
{
    LARGE_INTEGER size{}, zero{};
    if (writable_ == nullptr || patternSize == 0 || !::GetFileSizeEx(writable_, &size) ||
        !::SetFilePointerEx(writable_, zero, nullptr, FILE_BEGIN))
        return false;
    long long written = 0;
    while (written < size.QuadPart) {
        const auto block =
            static_cast<DWORD>(std::min<long long>(static_cast<long long>(patternSize), size.QuadPart - written));
        DWORD n = 0;
        if (!::WriteFile(writable_, pattern, block, &n, nullptr) || n == 0) return false;
        written += n;
    }
    // The pattern must reach the disk before the truncation frees the clusters.
    return ::FlushFileBuffers(writable_) != 0;
}

SourceFile::Step SourceFile::Rename(const std::string& to)
{
    if (!StillNamed()) return Step::TakenOver;
    if (writable_ == nullptr) {
        errno = EBADF;
        return Step::Failed;
    }
    // Through the file's own handle: whatever happened to its name, this very file is renamed.
    if (!RenameHandle(writable_, folder_.PathOf(to), false)) return errno == EEXIST ? Step::NameTaken : Step::Failed;
    name_ = to;
    return Step::Done;
}

bool SourceFile::Truncate()
{
    LARGE_INTEGER zero{};
    if (writable_ == nullptr) {
        errno = EBADF;
        return false;
    }
    if (::SetFilePointerEx(writable_, zero, nullptr, FILE_BEGIN) && ::SetEndOfFile(writable_)) return true;
    SetErrnoFromWin32();
    return false;
}

SourceFile::Step SourceFile::Erase()
{
    if (!StillNamed()) return Step::TakenOver;
    HANDLE handle = writable_;
    if (handle == nullptr) {
        // A file that was only read: a handle to delete it with, kept only when it is this very file.
        handle = OpenItself(folder_.PathOf(name_), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareAll);
        BY_HANDLE_FILE_INFORMATION info;
        if (handle == INVALID_HANDLE_VALUE) {
            SetErrnoFromWin32();
            return Step::Failed;
        }
        if (!::GetFileInformationByHandle(handle, &info) || IdentityOf(info).device != opened_.device ||
            IdentityOf(info).inode != opened_.inode) {
            ::CloseHandle(handle);
            return Step::TakenOver;
        }
    }
#if defined(KELVANE_TEST_SEAMS)
    testseams::Pause(FilePause::RemovalChecked);
#endif
    // Deleted through the handle on this file, so no other file can take its place in between; the
    // name goes once every handle on the file is closed.
    if (!DeleteThroughHandle(handle)) {
        const int saved = errno;
        if (handle != writable_) ::CloseHandle(handle);
        errno = saved;
        return Step::Failed;
    }
    ::CloseHandle(handle);
    if (handle == writable_) writable_ = nullptr;
    Close();
    return Step::Done;
}
