// SPDX-License-Identifier: GPL-3.0-or-later
// SourceFile: the one way the engine and the password database read a file, from its start, and the
// file that was checked: opened once in its folder, never through a link, and kept open until it is
// removed. Its removal and the steps of its wipe (Wipe.cpp) act on that very file.
#pragma once

#include "engine/fs/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <string>

// What identifies a file and its content version: the inode (Windows: volume serial number and file
// index), its size and its modification time.
struct FileIdentity
{
    bool known = false;
    unsigned long long device = 0;
    unsigned long long inode = 0;
    long long size = 0;
    long long mtimeSeconds = 0;
    long long mtimeNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the regular file at `path` (a link is not followed); not known when no regular
// file is there.
FileIdentity IdentityOfRegularFile(const std::string& path);

// A regular file opened for reading; a FIFO would block and a device would stream, so neither is
// read.
class SourceFile
{
public:
    enum class Links
    {
        // The path itself must be a regular file. Its folder is opened first and the name looked up
        // relative to it; the name is examined before it is opened, so a device is never opened, and a
        // symbolic link is refused (as a source: it would lead into another file).
        Refuse,
        // The path is opened as given, through a symbolic link (the password database may be one
        // the user set up); what was opened must be a regular file. Such a file cannot be removed
        // through this object.
        Follow,
    };

    SourceFile() = default;
    ~SourceFile();
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    // True when the file is open. False with errno set: the system's error when the path cannot
    // be examined or opened; ELOOP for a refused link, EISDIR for a directory, EINVAL for anything
    // else that is no regular file, and NotRegular() true for these three.
    bool Open(const std::string& path, Links links = Links::Refuse);
    bool NotRegular() const noexcept { return notRegular_; }

    // As found at Open().
    long long Size() const noexcept { return opened_.size; }
    // Permission bits (Windows: the attributes R, H, S and A).
    int Mode() const noexcept { return mode_; }
    unsigned Owner() const noexcept { return owner_; }
    unsigned Group() const noexcept { return group_; }
    // How many names (hard links) the file has.
    unsigned long long LinkCount() const noexcept { return links_; }
    // The folder it was opened in and its name there (Links::Refuse), the name it bears after the
    // renames of a wipe.
    const Folder& ItsFolder() const noexcept { return folder_; }
    const std::string& Name() const noexcept { return name_; }
    // True when the open file is still as it was at Open(): nothing appended, nothing rewritten.
    // `now` receives its identity.
    bool UnchangedSinceOpen(FileIdentity& now) const;
    // True while its name in its folder still refers to this very file (device and inode).
    bool StillNamed() const { return NameRefersToIt(name_); }

    // Reads up to `count` bytes, fewer only at the end of the file or on an error; returns how
    // many. errno is 0 when the end came first, else the error.
    std::size_t Read(void* data, std::size_t count);
    // All `count` bytes, or false: errno 0 when the end came first, else the error.
    bool ReadExactly(void* data, std::size_t count) { return Read(data, count) == count; }
#if defined(_WIN32)
    // Lets go of the file (Windows neither replaces nor really deletes a file that is open). What
    // follows opens it again by its name, and acts only when that is the very file that was checked.
    void Close() noexcept;
#endif

    // ---- Removing this very file: the primitives the one wipe sequence (Wipe.cpp) and a plain
    // removal are written over. Each one looks at the name only to confirm that it still refers to
    // this file; a name another file has taken is left to that file.
    enum class Step
    {
        Done,
        NameTaken, // the new name exists (errno EEXIST); nothing was renamed
        TakenOver, // its name no longer refers to this file: nothing was done to that name
        Failed,    // errno set
    };
    // How many names the file has now (0 once every name is gone).
    unsigned long long CurrentLinkCount() const;
    // Opens this very file for writing, whatever its names are now (/proc/self/fd; where that is
    // missing by its name, confirmed to be this file once open). A file its owner may not write gets
    // the owner's write bit, on this descriptor, only for the opening and its mode back at once; never
    // a file with other names, whose permissions they share. False (errno set) on failure.
    bool OpenForOverwrite();
    // Writes `pattern` over the whole file from its start, again and again, and flushes it to stable
    // storage before returning; false on failure (the file overwritten up to where it stopped).
    bool Overwrite(const std::uint8_t* pattern, std::size_t patternSize);
    // Moves it from its name to `to` in its folder, never replacing anything. Done; NameTaken; TakenOver
    // when its name no longer refers to it (also when another file took the name between the check and
    // the rename: that file is then put back under its name); Failed.
    Step Rename(const std::string& to);
    // Truncates it to nothing; false (errno set) on failure.
    bool Truncate();
    // Erases its name once more confirmed to refer to it (Windows: deletes the file through its handle,
    // lifting a read-only attribute for that), and flushes the folder. Done, TakenOver or Failed.
    Step Erase();

private:
    bool Refuse(unsigned mode) noexcept;
    bool NameRefersToIt(const std::string& name) const;

    Folder folder_;
    std::string name_;
#if defined(_WIN32)
    void* handle_ = nullptr;   // the file's HANDLE, for reading
    void* writable_ = nullptr; // opened for the wipe: writing, renaming, deleting
#else
    int fd_ = -1;
    int writable_ = -1;
#endif
    FileIdentity opened_;
    int mode_ = 0;
    unsigned owner_ = 0;
    unsigned group_ = 0;
    unsigned long long links_ = 0;
    bool notRegular_ = false;
};
