// SPDX-License-Identifier: GPL-3.0-or-later
// The stored names: which files have a password in the database, and removing entries by name or
// because their container is gone. The passwords themselves never leave the table.
#include "passwords/TKV_PwdTable.h"

#include "engine/ResultCodes.h"
#include "passwords/PasswordMessages.h"
#include "passwords/PwdDbLock.h"
#include "passwords/PwdTableOperation.h"

#include <cerrno>
#include <new>

#if defined(_WIN32)
#include "engine/fs/WinText.h"

#include "engine/fs/WindowsHeader.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr char kNoMasterText[] = "no master password was given";

// The text before the first "=" of a line; false for a line without one, which names nothing.
bool NameOfLine(std::string_view line, std::string_view& name) noexcept
{
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return false;
    name = line.substr(0, equals);
    return true;
}

#if !defined(_WIN32)
// Only these say that a name is not there; any other failure says nothing about it.
bool SaysMissing(int error) noexcept
{
    return error == ENOENT || error == ENOTDIR;
}

// A folder open for looking names up in it: needing only the right to search it, where the engine's
// Folder, which also flushes and writes there, needs the right to read it.
class SearchedFolder
{
public:
    SearchedFolder() = default;
    ~SearchedFolder()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    SearchedFolder(const SearchedFolder&) = delete;
    SearchedFolder& operator=(const SearchedFolder&) = delete;

    // Opens the folder `path` ("" for the current one), as a path lookup resolves it (links
    // followed). A path longer than the system takes whole is walked one name at a time, so its
    // length never matters. False with errno set.
    bool Open(const std::string& path)
    {
        if (path.empty()) return Step(AT_FDCWD, ".");
        if (Step(AT_FDCWD, path.c_str())) return true;
        if (errno != ENAMETOOLONG) return false;
        if (!Step(AT_FDCWD, path.front() == '/' ? "/" : ".")) return false;
        std::size_t start = 0;
        while (start < path.size()) {
            std::size_t end = path.find('/', start);
            if (end == std::string::npos) end = path.size();
            if (end > start && !Step(fd_, path.substr(start, end - start).c_str())) return false;
            start = end + 1;
        }
        return true;
    }

    int Descriptor() const noexcept { return fd_; }

private:
    // Moves to the folder `name` relative to `from`.
    bool Step(int from, const char* name)
    {
#if defined(O_PATH)
        // Needs no permission on the folder itself, only to search its way there, as a lookup does.
        const int next = ::openat(from, name, O_PATH | O_DIRECTORY | O_CLOEXEC);
#else
        const int next = ::openat(from, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
        if (next < 0) return false;
        if (fd_ >= 0) ::close(fd_);
        fd_ = next;
        return true;
    }

    int fd_ = -1;
};
#endif

} // namespace

ContainerState ContainerOf(const std::string& name)
{
#if defined(_WIN32)
    // A name an older program wrote in the ANSI code page is no UTF-8 and cannot be looked up as
    // written; told as missing, a prune would take the password of a file that is there.
    if (!name.empty() && ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(),
                                               static_cast<int>(name.size()), nullptr, 0) == 0)
        return ContainerState::Unknown;
    // Names are compared without regard to letter case here: one spelling says it.
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (::GetFileAttributesExW(WidePath(name + ".cry").c_str(), GetFileExInfoStandard, &data))
        return ContainerState::Present;
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME
               ? ContainerState::Missing
               : ContainerState::Unknown;
#else
    // Only "no such file" says it is not there; no permission to look, a name too long for the
    // system and any other failure say nothing, and a prune keeps such an entry.
    const std::size_t slash = name.rfind('/');
    const std::string folderPath = slash == std::string::npos ? std::string() : name.substr(0, slash == 0 ? 1 : slash);
    const std::string leaf = slash == std::string::npos ? name : name.substr(slash + 1);
    SearchedFolder folder;
    if (!folder.Open(folderPath)) return SaysMissing(errno) ? ContainerState::Missing : ContainerState::Unknown;
    // The window also decrypts containers named with ".CRY" or ".Cry"; each spelling is looked for.
    bool unknown = false;
    for (int upper = 0; upper < 8; ++upper) {
        std::string container = leaf;
        container += (upper & 1) != 0 ? ".C" : ".c";
        container += (upper & 2) != 0 ? 'R' : 'r';
        container += (upper & 4) != 0 ? 'Y' : 'y';
        struct stat st;
        if (::fstatat(folder.Descriptor(), container.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            return ContainerState::Present;
        if (!SaysMissing(errno)) unknown = true;
    }
    return unknown ? ContainerState::Unknown : ContainerState::Missing;
#endif
}

int TKV_PwdTable::ListStoredNames(std::vector<StoredName>& names)
{
    names.clear();
    Operation operation(*this);
    if (!operation) return Failed(kResultTableBusy, DatabaseFailureText(kResultTableBusy));
    if (!Master.Entered) return Failed(kResultWrongPassword, kNoMasterText);
    ClearTable();
    const int loaded = Load(true);
    if (loaded != kResultOk) return loaded;
    try {
        for (std::size_t i = 0; i < Entries.Count(); ++i) {
            std::string_view name;
            if (!NameOfLine(Entries[i], name)) continue;
            // Lines of one name stand together in the sorted table; the name is shown once.
            if (!names.empty() && CompareText(names.back().Name, name) == 0) continue;
            names.push_back({std::string(name), ContainerState::Missing});
        }
    } catch (const std::bad_alloc&) {
        ClearTable();
        names.clear();
        return Failed(kResultNoMemory, DatabaseFailureText(kResultNoMemory));
    }
    ClearTable();
    // Looked at once the table is wiped: the file system may take its time.
    for (StoredName& stored : names)
        stored.Container = ContainerOf(stored.Name);
    return kResultOk;
}

int TKV_PwdTable::RemoveStoredNames(const std::vector<std::string>& names, NameRemoval& removal)
{
    removal = {};
    Operation operation(*this);
    if (!operation) return Failed(kResultTableBusy, DatabaseFailureText(kResultTableBusy));
    return ChangeUnderLock([&] {
        removal = {};
        for (const std::string& name : names) {
            bool found = false;
            for (long i = Entries.IndexOfName(name); i != PwdEntryList::kNotFound; i = Entries.IndexOfName(name, i)) {
                std::string_view stored;
                NameOfLine(Entries[static_cast<std::size_t>(i)], stored);
                if (!found) removal.Removed.emplace_back(stored);
                found = true;
                Entries.Delete(static_cast<std::size_t>(i));
            }
            if (!found) removal.NotFound.push_back(name);
        }
        return !removal.Removed.empty();
    });
}

int TKV_PwdTable::PruneStoredNames(NameRemoval& removal)
{
    removal = {};
    Operation operation(*this);
    if (!operation) return Failed(kResultTableBusy, DatabaseFailureText(kResultTableBusy));
    return ChangeUnderLock([&] {
        removal = {};
        std::size_t i = 0;
        while (i < Entries.Count()) {
            std::string_view name;
            if (!NameOfLine(Entries[i], name)) {
                ++i;
                continue;
            }
            const std::string stored(name);
            const ContainerState state = ContainerOf(stored);
            if (state != ContainerState::Missing) {
                if (state == ContainerState::Unknown &&
                    (removal.Unchecked.empty() || CompareText(removal.Unchecked.back(), stored) != 0))
                    removal.Unchecked.push_back(stored);
                ++i;
                continue;
            }
            if (removal.Removed.empty() || CompareText(removal.Removed.back(), stored) != 0)
                removal.Removed.push_back(stored);
            Entries.Delete(i);
        }
        return !removal.Removed.empty();
    });
}

int TKV_PwdTable::ChangeUnderLock(const std::function<bool()>& change)
{
    if (!Master.Entered) return Failed(kResultWrongPassword, kNoMasterText);
    // A database that is not there, or not under this master password, is told before any wait for
    // the lock, and no lock file is left beside a path that holds no database.
    if (const int checked = Load(false); checked != kResultOk) return checked;
    // Held from the reading to the saving, so that a change another process saves meanwhile is read
    // and kept, not overwritten.
    PwdDbLock lock;
    if (const int locked = LockForUpdate(lock); locked != kResultOk) return locked;
    ClearTable();
    const int loaded = Load(true);
    if (loaded != kResultOk) return loaded;
    bool changed = false;
    try {
        changed = change();
    } catch (const std::bad_alloc&) {
        ClearTable();
        return Failed(kResultNoMemory, DatabaseFailureText(kResultNoMemory));
    }
    const int saved = changed ? Save() : kResultOk;
    ClearTable();
    return saved;
}
