// SPDX-License-Identifier: GPL-3.0-or-later
// The file-system layer on Windows: the contracts of FileSystem.h with Win32 calls on UTF-16 names.
// A reparse point (symbolic link, junction, mount point) counts as a link and is never followed. Win32
// has no calls relative to a folder: a folder is held open without delete sharing, so that its path
// keeps naming it, and a file once open is renamed and deleted through its own handle
// (SetFileInformationByHandle), never through a name looked up again.
#include "engine/fs/FileSystem.h"

#include "engine/fs/TestSeams.h"
#include "engine/fs/WinText.h"

#include "engine/fs/WindowsHeader.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr DWORD kShownAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

// The attributes of the path itself (a reparse point is not followed); false when it is not there.
bool AttributesOf(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA& data)
{
    if (::GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data)) return true;
    SetErrnoFromWin32();
    return false;
}

FileKind KindOf(DWORD attributes)
{
    if (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) return FileKind::Other;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileKind::Directory;
    return FileKind::Regular;
}

// A hidden name for a temporary file, as on POSIX.
std::string UniqueName()
{
    static std::mt19937_64 generator{std::random_device{}()};
    char name[48];
    std::snprintf(name, sizeof name, ".kvtmp-%lu-%016llx", static_cast<unsigned long>(::GetCurrentProcessId()),
                  static_cast<unsigned long long>(generator()));
    return name;
}

bool WriteFully(HANDLE handle, const void* data, std::size_t count)
{
    const auto* p = static_cast<const unsigned char*>(data);
    while (count > 0) {
        const DWORD chunk = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
        DWORD written = 0;
        if (!::WriteFile(handle, p, chunk, &written, nullptr) || written == 0) {
            SetErrnoFromWin32();
            return false;
        }
        p += written;
        count -= written;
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

bool SetAttributesOfHandle(HANDLE handle, DWORD attributes)
{
    FILE_BASIC_INFO info{}; // zero times: left as they are
    info.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
    return ::SetFileInformationByHandle(handle, FileBasicInfo, &info, sizeof info) != 0;
}

// Opens the name itself (never what a reparse point leads to) with `access`, sharing everything.
HANDLE OpenItself(const std::string& path, DWORD access)
{
    return ::CreateFileW(WidePath(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

} // namespace

// ---- Used by SourceFile_Windows.cpp as well.

// Gives the file open as `handle` (with DELETE access) the name `to`; `replace` lets it replace a file
// there. The call returns once the new name is on the disk. Windows refuses to replace a read-only
// file: one that may be replaced loses that attribute for the rename, through a handle on it (and gets
// it back when the rename fails all the same). Nor does it replace a file another program has open (a
// reader of the same database, a virus scanner): such a replacement is tried again for up to two
// seconds, as such holders let go quickly. False with errno (EEXIST when `to` exists) on failure.
bool RenameHandle(void* handle, const std::string& to, bool replace)
{
    const std::wstring wide = WidePath(to);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + wide.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = replace ? TRUE : FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(wide.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    HANDLE readOnlyLifted = INVALID_HANDLE_VALUE; // a handle on the target whose read-only attribute went
    FILE_BASIC_INFO targetBefore{};
    DWORD error = ERROR_SUCCESS;
    for (DWORD waited = 0, pause = 1;; waited += pause, pause = pause < 256 ? 2 * pause : pause) {
        if (::SetFileInformationByHandle(static_cast<HANDLE>(handle), FileRenameInfo, info,
                                         static_cast<DWORD>(buffer.size()))) {
            if (readOnlyLifted != INVALID_HANDLE_VALUE) ::CloseHandle(readOnlyLifted);
            // The new name on the disk, as MOVEFILE_WRITE_THROUGH would have it.
            ::FlushFileBuffers(static_cast<HANDLE>(handle));
            return true;
        }
        error = ::GetLastError();
        if (!replace || (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || waited >= 2000) break;
        if (readOnlyLifted == INVALID_HANDLE_VALUE) {
            HANDLE target = OpenItself(to, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
            if (target != INVALID_HANDLE_VALUE) {
                if (::GetFileInformationByHandleEx(target, FileBasicInfo, &targetBefore, sizeof targetBefore) &&
                    (targetBefore.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                    (targetBefore.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0 &&
                    SetAttributesOfHandle(target,
                                          targetBefore.FileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))) {
                    readOnlyLifted = target;
                    continue;
                }
                ::CloseHandle(target);
            }
        }
        ::Sleep(pause);
    }
    if (readOnlyLifted != INVALID_HANDLE_VALUE) {
        ::SetFileInformationByHandle(readOnlyLifted, FileBasicInfo, &targetBefore, sizeof targetBefore);
        ::CloseHandle(readOnlyLifted);
    }
    SetErrnoFromWin32(error == ERROR_ALREADY_EXISTS ? ERROR_FILE_EXISTS : error);
    return false;
}

// Deletes the file open as `handle` (with DELETE and FILE_WRITE_ATTRIBUTES access) once every handle on
// it is closed. A read-only attribute, which would refuse it and which belongs to every name of the
// file, is lifted for the deletion and put back. False with errno on failure.
bool DeleteThroughHandle(void* handle)
{
    const auto h = static_cast<HANDLE>(handle);
    FILE_BASIC_INFO before{};
    if (!::GetFileInformationByHandleEx(h, FileBasicInfo, &before, sizeof before)) {
        SetErrnoFromWin32();
        return false;
    }
    const bool readOnly = (before.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (readOnly && !SetAttributesOfHandle(h, before.FileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))) {
        SetErrnoFromWin32();
        return false;
    }
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    const bool deleted = ::SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition) != 0;
    const DWORD error = ::GetLastError();
    if (readOnly) ::SetFileInformationByHandle(h, FileBasicInfo, &before, sizeof before);
    if (!deleted) SetErrnoFromWin32(error);
    return deleted;
}

FileKind GetFileKind(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!AttributesOf(path, data)) return FileKind::Missing;
    return KindOf(data.dwFileAttributes);
}

long long GetFileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!AttributesOf(path, data) || KindOf(data.dwFileAttributes) != FileKind::Regular) return -1;
    return static_cast<long long>((static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

std::string DirectoryOf(const std::string& path)
{
    const auto slash = path.find_last_of("\\/");
    if (slash == std::string::npos) {
        // "C:name" lies in the drive's current directory.
        return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : std::string();
    }
    // A root keeps its separator: "\", "C:\".
    if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const auto slash = path.find_last_of("\\/");
    if (slash == std::string::npos) return path.size() >= 2 && path[1] == ':' ? path.substr(2) : path;
    return path.substr(slash + 1);
}

std::string JoinPath(const std::string& dir, const std::string& name)
{
    if (dir.empty()) return name;
    if (dir.back() == '\\' || dir.back() == '/' || (dir.size() == 2 && dir[1] == ':')) return dir + name;
    return dir + "\\" + name;
}

bool NameFitsItsDirectory(const std::string& path)
{
    Folder folder;
    return !folder.OpenFor(path) || folder.NameFits(NameOf(path));
}

bool RemoveName(const std::string& path)
{
    HANDLE handle = OpenItself(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
    if (handle == INVALID_HANDLE_VALUE) {
        SetErrnoFromWin32();
        return false;
    }
    const bool deleted = DeleteThroughHandle(handle);
    const int saved = errno;
    ::CloseHandle(handle);
    errno = saved;
    return deleted;
}

Folder::~Folder()
{
    Close();
}

Folder::Folder(Folder&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_))
{
    other.handle_ = nullptr;
}

Folder& Folder::operator=(Folder&& other) noexcept
{
    if (this != &other) {
        Close();
        handle_ = other.handle_;
        path_ = std::move(other.path_);
        other.handle_ = nullptr;
    }
    return *this;
}

void Folder::Close() noexcept
{
    if (handle_ != nullptr) ::CloseHandle(handle_);
    handle_ = nullptr;
    path_.clear();
}

bool Folder::OpenFor(const std::string& path)
{
    Close();
    std::string dir = DirectoryOf(path);
    if (dir.empty()) dir.push_back('.');
    // Its full path now, so that a later change of the working directory does not change it.
    const std::wstring wide = WidenUtf8(dir);
    const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(length, L'\0');
    const DWORD written = length == 0 ? 0 : ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length) {
        SetErrnoFromWin32();
        return false;
    }
    full.resize(written);
    // Without delete sharing: nobody renames or removes the folder while it is held, so its path keeps
    // meaning it. Files in it may be made, renamed and removed as ever.
    HANDLE handle =
        ::CreateFileW(WidePath(NarrowToUtf8(full)).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        SetErrnoFromWin32();
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        ::CloseHandle(handle);
        errno = ENOTDIR;
        return false;
    }
    handle_ = handle;
    path_ = NarrowToUtf8(full);
    return true;
}

bool Folder::OpenSameAs(const Folder& other)
{
    Close();
    HANDLE copy = nullptr;
    if (other.handle_ == nullptr) {
        // Let go of (Unpin): held again by its path.
        return !other.path_.empty() && OpenFor(JoinPath(other.path_, "-"));
    }
    if (!::DuplicateHandle(::GetCurrentProcess(), other.handle_, ::GetCurrentProcess(), &copy, 0, FALSE,
                           DUPLICATE_SAME_ACCESS)) {
        errno = EBADF;
        return false;
    }
    handle_ = copy;
    path_ = other.path_;
    return true;
}

void Folder::Unpin() noexcept
{
    if (handle_ != nullptr) ::CloseHandle(handle_);
    handle_ = nullptr;
}

bool Folder::IsOpen() const noexcept
{
    return !path_.empty();
}

std::string Folder::PathOf(const std::string& name) const
{
    return JoinPath(path_, name);
}

FileKind Folder::KindOf(const std::string& name) const
{
    return path_.empty() ? FileKind::Missing : GetFileKind(PathOf(name));
}

bool Folder::NameFits(const std::string& name) const
{
    const std::size_t length = WidenUtf8(name).size(); // the limit counts UTF-16 units
    wchar_t volume[MAX_PATH + 1];
    DWORD limit = 0;
    if (path_.empty() || !::GetVolumePathNameW(WidePath(path_).c_str(), volume, MAX_PATH + 1) ||
        !::GetVolumeInformationW(volume, nullptr, 0, nullptr, &limit, nullptr, nullptr, 0) || limit == 0)
        return true;
    return length <= limit;
}

bool Folder::Flush() const
{
    // Windows gives no handle on a folder that could be flushed without administrator rights; the
    // renames of this layer are flushed through the renamed file's handle instead.
    return !path_.empty();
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
    if (folder.KindOf(finalName) == FileKind::Directory) {
        errno = EISDIR;
        return false;
    }
    if (!folder_.OpenSameAs(folder)) return false;
    finalName_ = finalName;
    plainData_ = plainData;
    // Windows has no unnamed files: always a hidden name in the same folder. Shared for deletion only,
    // so no other process reads or writes it while it is written (the part of "owner-only" that holds
    // for a file under the folder's inherited access rules), yet it can be renamed while open.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string candidate = UniqueName();
        HANDLE handle = ::CreateFileW(WidePath(folder_.PathOf(candidate)).c_str(),
                                      GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            handle_ = handle;
            tempName_ = candidate;
            return true;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            SetErrnoFromWin32(error);
            return false;
        }
    }
    errno = EEXIST;
    return false;
}

bool ReplacementFile::WriteAll(const void* data, std::size_t count)
{
    return handle_ != nullptr && SeamAllowsWrite(data, count) && WriteFully(handle_, data, count);
}

bool ReplacementFile::WriteAt(const void* data, std::size_t count, long long offset)
{
    if (handle_ == nullptr || offset < 0 || !SeamAllowsWrite(data, count)) return false;
    // A positioned write moves the offset of a synchronous handle; the current one is put back.
    LARGE_INTEGER zero{}, current{}, target{};
    target.QuadPart = offset;
    if (!::SetFilePointerEx(handle_, zero, &current, FILE_CURRENT) ||
        !::SetFilePointerEx(handle_, target, nullptr, FILE_BEGIN)) {
        SetErrnoFromWin32();
        return false;
    }
    const bool written = WriteFully(handle_, data, count);
    const int saved = errno;
    const bool restored = ::SetFilePointerEx(handle_, current, nullptr, FILE_BEGIN) != 0;
    errno = saved;
    return written && restored;
}

void ReplacementFile::GiveOwner(unsigned, unsigned) {}

bool ReplacementFile::SetFinalMode(int finalMode)
{
    if (handle_ == nullptr) {
        errno = EBADF;
        return false;
    }
    // The hidden attribute of the temporary name goes; the attributes asked for (R, H, S and A, as
    // SourceFile::Mode() gives them) come instead, before the file has its name.
    const DWORD attributes =
        finalMode >= 0 ? static_cast<DWORD>(finalMode) & kShownAttributes : DWORD{FILE_ATTRIBUTE_ARCHIVE};
    if (SetAttributesOfHandle(handle_, attributes)) return true;
    SetErrnoFromWin32();
    const int saved = errno;
    Discard();
    errno = saved;
    return false;
}

bool ReplacementFile::Flush()
{
    if (handle_ != nullptr && ::FlushFileBuffers(handle_)) return true;
    SetErrnoFromWin32();
    const int saved = errno;
    Discard();
    errno = saved;
    return false;
}

ReplacementFile::CommitResult ReplacementFile::Name(bool mayReplace)
{
    if (handle_ == nullptr) return CommitResult::Failed;
    if (!RenameHandle(handle_, folder_.PathOf(finalName_), mayReplace)) {
        const bool exists = !mayReplace && errno == EEXIST;
        Discard();
        return exists ? CommitResult::TargetExists : CommitResult::Failed;
    }
    tempName_.clear();
#if defined(KELVANE_TEST_SEAMS)
    testseams::Pause(FilePause::OutputNamed);
#endif
    const bool closed = ::CloseHandle(handle_) != 0;
    handle_ = nullptr;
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
    if (handle_ == nullptr) return;
    if (plainData_) {
        // Plain data must not linger in freed clusters: overwrite what was written, then flush.
        LARGE_INTEGER size{}, zero{};
        if (::GetFileSizeEx(handle_, &size) && size.QuadPart > 0 &&
            ::SetFilePointerEx(handle_, zero, nullptr, FILE_BEGIN)) {
            static const unsigned char zeros[65536] = {};
            long long remaining = size.QuadPart;
            bool ok = true;
            while (ok && remaining > 0) {
                const std::size_t n = remaining < 65536 ? static_cast<std::size_t>(remaining) : sizeof zeros;
                ok = WriteFully(handle_, zeros, n);
                remaining -= static_cast<long long>(n);
            }
            ::FlushFileBuffers(handle_);
            // The file goes away below whether or not this succeeds.
            if (::SetFilePointerEx(handle_, zero, nullptr, FILE_BEGIN)) ::SetEndOfFile(handle_);
        }
    }
    // Deleted through its own handle, the very file written: a read-only attribute a failed commit gave
    // it is lifted for that.
    if (!tempName_.empty()) DeleteThroughHandle(handle_);
    ::CloseHandle(handle_);
    handle_ = nullptr;
    tempName_.clear();
}
