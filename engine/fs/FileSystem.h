// SPDX-License-Identifier: GPL-3.0-or-later
// The small file-system layer of the engine: file kinds, folders opened once and the names in them,
// and replacing a file safely. After a file or folder is opened every step works on its descriptor
// (Windows: handle), or on a name relative to the folder's descriptor, never on a path looked up
// again. POSIX in FileSystem.cpp; FileSystem_Windows.cpp keeps the same contracts with handles.
// The file that was checked, and the steps that remove it, are SourceFile's (SourceFile.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

enum class FileKind
{
    Missing,
    Regular,
    Directory,
    Other
};

// What the path itself is (links are not followed: a link is Other). A path too long for the system to
// take whole is looked up relative to its folder.
FileKind GetFileKind(const std::string& path);
// Size of a regular file, or -1.
long long GetFileSize(const std::string& path);

// Directory part of a path without its trailing separator ("" for a bare name, "/" for the root;
// on Windows both separators count, and "C:\a.txt" gives the drive root "C:\" with its separator).
std::string DirectoryOf(const std::string& path);
// The last component of a path: what follows DirectoryOf and its separator.
std::string NameOf(const std::string& path);
// dir + separator + name; no separator is added when dir is empty or already ends with one.
std::string JoinPath(const std::string& dir, const std::string& name);

// True when the last component of `path` is not longer than its directory allows for a name (also
// when no limit can be learnt: the creation then says so itself).
bool NameFitsItsDirectory(const std::string& path);

// Removes the name `path` itself (a link, not what it leads to; an empty directory too) without
// touching the permissions of the file, which its other names share. False with errno set on failure.
// Windows lifts a read-only attribute for the deletion through the handle it deletes with.
bool RemoveName(const std::string& path);

// Our names are UTF-8 text; std::filesystem reads a char string in the system's code page on
// Windows, so names cross over as UTF-8 explicitly.
inline std::filesystem::path PathFromUtf8(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string Utf8FromPath(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// A folder opened once. The names of a run's files are looked up relative to it, so neither the length
// of the path to it nor a folder renamed or replaced meanwhile changes which files are meant. The folder
// is found through the path as given, links included (a link to a folder is the user's choice); once
// open it is that folder whatever its path comes to mean. On Windows it is held open without delete
// sharing, so that its path keeps naming it while it is open.
class Folder
{
public:
    Folder() = default;
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;

    // Opens the folder holding `path` (the working directory for a bare name); a path too long for
    // the system to take whole is opened a folder at a time. False (errno set) on failure.
    bool OpenFor(const std::string& path);
    // Opens the same folder as `other` once more; false (errno set) on failure.
    bool OpenSameAs(const Folder& other);
    bool IsOpen() const noexcept;
    // What `name` in the folder is, not following a link.
    FileKind KindOf(const std::string& name) const;
    // True when `name` is not longer than the folder allows for a name (also when no limit can be
    // learnt: the creation then says so itself).
    bool NameFits(const std::string& name) const;
    // Flushes the folder so that a name made or removed in it survives a crash; true where the file
    // system cannot flush folders.
    bool Flush() const;
#if defined(_WIN32)
    // The folder's full path (Win32 has no calls relative to a folder; the handle held keeps it valid),
    // and that of a name in it.
    const std::string& Path() const noexcept
    {
        return path_;
    }
    std::string PathOf(const std::string& name) const;
    // Lets others rename or remove the folder again; its path is kept, and a file in it is then only
    // acted on once it is confirmed to be the file that was checked.
    void Unpin() noexcept;
#else
    int Descriptor() const noexcept
    {
        return fd_;
    }
#endif

private:
    void Close() noexcept;
#if defined(_WIN32)
    void* handle_ = nullptr;
    std::string path_;
#else
    int fd_ = -1;
#endif
};

// A new file being written beside its final name, in its folder. It has no name of its own while it
// is written where the system allows (Linux O_TMPFILE), else a hidden unique name in the same folder,
// readable and writable by its owner only. A file for plain data keeps that mode until it is named.
// Its final mode (and owner and group, where asked and the system allows) is given before it gets its
// final name, so nobody else can open it with more than the final mode allows at any moment.
// Commit() = SetFinalMode(), Flush(), Name(), FlushFolder(); they are separate so that many files can
// be flushed before they are named. Without `mayReplace` the final name is taken only when it is free; a file
// that appeared there meanwhile is left as it was (on a file system with neither renameat2 nor hard
// links the name is checked right before a plain rename, the best such a system allows). Until Name()
// succeeds the final name is untouched; a destructor or Discard() removes the temporary file. Contract
// after each failure:
//  - Open fails: nothing was created.
//  - a write fails / the process dies: the final name still holds its old file (or nothing);
//    at worst a hidden temporary file stays behind after a crash on systems without O_TMPFILE.
//  - Flush or Name fails (TargetExists or Failed): as above; the temporary file is removed.
//  - FlushFolder fails: the file has its name, which a crash may still undo.
class ReplacementFile
{
public:
    enum class CommitResult
    {
        Done,
        TargetExists,
        Failed
    };

    ReplacementFile() = default;
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Creates the temporary file for `finalPath`, in the folder that holds it. `plainData` makes every
    // removal of it overwrite it first. Returns false (errno set) on failure.
    bool Open(const std::string& finalPath, bool plainData);
    // The same for the name `finalName` in a folder already open.
    bool Open(const Folder& folder, const std::string& finalName, bool plainData);
#if !defined(_WIN32)
    int Descriptor() const noexcept
    {
        return fd_;
    }
#endif
    // Writes all bytes at the current offset; false on any failure, including a short write.
    bool WriteAll(const void* data, std::size_t count);
    // Writes all bytes at `offset` without moving the current offset.
    bool WriteAt(const void* data, std::size_t count, long long offset);
    // The owner and group the file gets before its name where the system lets us give them (it does
    // for the file's owner and one of its groups, and for root); otherwise it stays the user's. Nothing
    // on Windows, where the new file takes the folder's inherited access rules.
    void GiveOwner(unsigned owner, unsigned group);
    // Gives the file `finalMode` (permission bits, or -1 to keep the owner-only mode it was made with;
    // Windows: the attributes R, H, S and A as SourceFile::Mode() gives them) and the owner asked for.
    // Before Flush(), so that they reach the disk with the data. False (errno set) on failure, and the
    // temporary file is removed.
    bool SetFinalMode(int finalMode);
    // Flushes the data to stable storage; on failure the temporary file is removed.
    bool Flush();
    // Gives the file its final name. The folder is not flushed.
    CommitResult Name(bool mayReplace);
    // Flushes the folder so that the name survives a crash.
    bool FlushFolder();
    // SetFinalMode(), Flush(), Name() and FlushFolder() in one.
    CommitResult Commit(bool mayReplace, int finalMode = -1);
    // Replaces whatever stands under the final name; true on success.
    bool Commit()
    {
        return Commit(true) == CommitResult::Done;
    }
    // Removes the temporary file (overwritten and flushed first when it holds plain data).
    void Discard() noexcept;

private:
#if defined(_WIN32)
    void* handle_ = nullptr; // the file's HANDLE; no other process may read or write it meanwhile
#else
    int fd_ = -1;
    long owner_ = -1;
    long group_ = -1;
#endif
    Folder folder_;
    std::string finalName_;
    std::string tempName_; // in the folder; empty while the file has no name
    bool plainData_ = false;
};
