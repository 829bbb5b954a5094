// SPDX-License-Identifier: GPL-3.0-or-later
// The password database file ("PT98"): a 14-byte header laid out as a container's (Container.h),
// then the table text padded to whole 8-byte blocks and encrypted with IDEA-CBC from a zero chain,
// written and read by the engine's chunk loops (engine/container/ChunkLoops.h). Integers are little-endian.
//   0  4  "PT98"
//   4  4  plain length of the text
//   8  4  checksum of the padded text
//  12  2  key check: low 16 bits of the checksum over the first L key bytes (L = password length)
#include "passwords/TKV_PwdTable.h"

#include "engine/ResultCodes.h"
#include "engine/container/Blocks.h"
#include "engine/container/ChunkLoops.h"
#include "engine/container/Container.h"
#include "engine/container/Keys.h"
#include "engine/fs/FileSystem.h"
#include "engine/fs/SourceFile.h"
#include "engine/fs/TestSeams.h"
#include "passwords/PasswordMessages.h"
#include "passwords/PwdDbLock.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <stdexcept>

#if defined(_WIN32)
#include "engine/fs/WinText.h"

#include "engine/fs/WindowsHeader.h"
#else
#include <sys/stat.h>
#endif

namespace {

constexpr char kMagic[4] = {'P', 'T', '9', '8'};

// Fills the 16 bytes of `key` from the scrambled master password and returns the database's own key
// check: over the first L key bytes, L the password's length. The format uses at most 16 password
// bytes, and the shortened length stays in the master password object.
std::uint16_t DeriveDatabaseKey(TKV_MasterPass& master, std::uint8_t* key) noexcept
{
    if (master.PwdLength > kPwdDbKeyLength) master.PwdLength = kPwdDbKeyLength;
    const int length =
        static_cast<int>(std::min(static_cast<std::size_t>(std::max(master.PwdLength, 0)), master.Password.size()));
    StretchKey(key, master.Password.data(), kPwdDbKeyLength, length);
    return KeyCheck(key, length);
}

// Splits the text into lines at CR LF, CR or LF; a NUL ends it. A final line break adds no line.
void ParseLines(const std::uint8_t* text, std::size_t length, PwdEntryList& entries)
{
    const auto* chars = reinterpret_cast<const char*>(text);
    std::size_t p = 0;
    while (p < length && chars[p] != '\0') {
        const std::size_t start = p;
        while (p < length && chars[p] != '\0' && chars[p] != '\r' && chars[p] != '\n')
            ++p;
        entries.Add({chars + start, p - start});
        if (p < length && chars[p] == '\r') ++p;
        if (p < length && chars[p] == '\n') ++p;
    }
}

// Where the new file goes: through a symbolic link to the file it names, so the link survives.
std::string SaveTarget(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_symlink(PathFromUtf8(path), error)) return path;
    const std::filesystem::path target = std::filesystem::canonical(PathFromUtf8(path), error);
    return error ? path : Utf8FromPath(target);
}

// The database holds every stored password: readable by its owner only, unless the user chose
// otherwise for the file being replaced. (On Windows the file takes the folder's inherited access
// rules, as every file the user makes there.)
void SetDatabaseMode([[maybe_unused]] const ReplacementFile& file, [[maybe_unused]] const std::string& target) noexcept
{
#if !defined(_WIN32)
    struct stat old
    {
    };
    const mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0600;
    (void)::fchmod(file.Descriptor(), mode);
#endif
}

// The failures that say no file is at a path: it does not exist, or a folder of the path is a file
// (where no file can be, nor be made). Every other one leaves open what is there.
bool NothingThere(int error) noexcept
{
    return error == ENOENT || error == ENOTDIR;
}

// Opens the database for reading, through a link at the path. On Windows a file that another
// process's save is replacing (its rename) refuses to open for a moment with "access denied", as a
// folder always does: a folder is told as one, and such a refusal is tried again for about a second
// before it counts, or a database merely being saved would be refused.
bool OpenDatabase(SourceFile& file, const std::string& path)
{
#if defined(_WIN32)
    for (int attempt = 0;; ++attempt) {
        if (file.Open(path, SourceFile::Links::Follow)) return true;
        if (errno != EACCES) return false;
        const bool folder = GetFileKind(path) == FileKind::Directory;
        if (folder || attempt == 20) {
            errno = folder ? EISDIR : EACCES;
            return false;
        }
        ::Sleep(50);
    }
#else
    return file.Open(path, SourceFile::Links::Follow);
#endif
}

constexpr char kNoPathText[] = "no path is set for the database";
constexpr char kDamagedText[] = "the file is damaged";

// Creates the temporary file that will replace the database at `path`. kResultOk, or the code with
// `reason` set.
int OpenNewDatabase(const std::string& path, ReplacementFile& file, std::string& target, std::string& reason)
{
    if (path.empty()) {
        reason = kNoPathText;
        return kResultCannotCreate;
    }
    target = SaveTarget(path);
    // A rename would replace a link or fail on a directory only after all the work.
    const FileKind kind = GetFileKind(target);
    if (kind == FileKind::Directory || kind == FileKind::Other) {
        reason = std::strerror(kind == FileKind::Directory ? EISDIR : EINVAL);
        return kResultCannotCreate;
    }
    errno = 0;
    if (!file.Open(target, false)) {
        const int error = errno;
        reason = error != 0 ? std::strerror(error) : DatabaseFailureText(kResultCannotCreate);
        return kResultCannotCreate;
    }
    return kResultOk;
}

} // namespace

// Looked at as LoadTable opens it: through a link at the path.
bool NoDatabaseAt(const std::string& path)
{
    if (path.empty()) return true;
#if defined(_WIN32)
    if (::GetFileAttributesW(WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    return NothingThere(SetErrnoFromWin32());
#else
    struct stat st;
    return ::stat(path.c_str(), &st) != 0 && NothingThere(errno);
#endif
}

int TKV_PwdTable::CheckWritable()
{
    ReplacementFile file;
    std::string target;
    std::string reason;
    // The temporary file goes again with `file`.
    const int code = OpenNewDatabase(Master.Dir, file, target, reason);
    return code == kResultOk ? code : Failed(code, std::move(reason));
}

int TKV_PwdTable::LockForUpdate(PwdDbLock& lock)
{
    if (Master.Dir.empty()) return Failed(kResultCannotCreate, kNoPathText);
    errno = 0;
    // Beside the file a save replaces, so that every name of the database finds the same lock.
    if (!lock.Acquire(SaveTarget(Master.Dir))) return FailedWithErrno(kResultCannotCreate);
    return kResultOk;
}

int TKV_PwdTable::Load(bool readBody)
{
    try {
#if defined(KELVANE_TEST_SEAMS)
        const testseams::FaultScope faults(Master);
#endif
        SourceFile file;
        if (Master.Dir.empty()) return Failed(kResultCannotOpen, kNoPathText);
        // Through a link at the path, as saving writes through it. Only a database that is not there
        // is "none yet" (-2), which callers may start anew; one that is there but cannot be opened (no
        // permission, a directory, a link loop, a name too long, ...) is a read failure, or the next
        // save would replace it with a database holding only the new password.
        if (!OpenDatabase(file, Master.Dir))
            return FailedWithErrno(NothingThere(errno) ? kResultCannotOpen : kResultReadFailed);

        std::uint8_t header[kPwdDbHeaderLength];
        if (!file.ReadExactly(header, sizeof header)) return FailedWithErrno(kResultReadFailed);
        if (std::memcmp(header, kMagic, sizeof kMagic) != 0)
            return Failed(kResultNotEncrypted, DatabaseFailureText(kResultNotEncrypted));
        const HeaderFields fields = GetHeaderFields(header);
        const std::uint32_t plainLength = fields.plainSize;
        const std::uint32_t storedChecksum = fields.checksum;
        const std::uint16_t storedKeyCheck = fields.keyCheck;

        // The IDEA-CBC body goes through the engine's chunk loop: the checksum covers the padding too,
        // and a tail shorter than a block (only in a damaged file) stays as read and is summed so.
        Workspace w;
        if (DeriveDatabaseKey(Master, w.key) != storedKeyCheck)
            return Failed(kResultWrongPassword, "the master password does not open it");
        if (!readBody) return kResultOk;
        BlockTransform transform(kMethodIdea, false, w);
        SecureZero(w.key, sizeof w.key);

        const long long bodyLength = file.Size() - kPwdDbHeaderLength;
        SecretBytes work;
        SecretBytes text;
        try {
            work.resize(kPwdDbChunk);
            text.reserve(static_cast<std::size_t>(bodyLength));
        } catch (const std::length_error&) {
            return Failed(kResultNoMemory, DatabaseFailureText(kResultNoMemory));
        }
        std::uint32_t checksum = 0;
        int readError = 0;
        const int run = DecipherChunks(
            Master, transform, work.data(), bodyLength, bodyLength, true, true, checksum,
            [&](std::uint8_t* data, std::size_t count) {
                if (file.ReadExactly(data, count)) return true;
                readError = errno;
                return false;
            },
            [&text](const std::uint8_t* data, std::size_t length, std::size_t) {
                text.insert(text.end(), data, data + length);
                return kResultOk;
            });
        if (run != kResultOk) {
            errno = readError;
            return FailedWithErrno(run);
        }

        // The key check passed, so the master password is right and the body is damaged.
        if (checksum != storedChecksum) return Failed(kResultWrongPassword, kDamagedText);
        // The length field is not under the checksum: a lowered one would hide the last lines, and the
        // next save would drop them. The writer pads to the next whole block, so the body must be
        // exactly that long.
        if (PaddedDataLength(plainLength) != static_cast<long long>(text.size()))
            return Failed(kResultReadFailed, kDamagedText);

        PwdEntryList loaded;
        ParseLines(text.data(), plainLength, loaded);
        Entries.Clear();
        Entries.Swap(loaded);
        return kResultOk;
    } catch (const std::bad_alloc&) {
        return Failed(kResultNoMemory, DatabaseFailureText(kResultNoMemory));
    }
}

int TKV_PwdTable::Save()
{
    try {
#if defined(KELVANE_TEST_SEAMS)
        const testseams::FaultScope faults(Master);
#endif
        ReplacementFile file;
        std::string target;
        std::string reason;
        if (const int code = OpenNewDatabase(Master.Dir, file, target, reason); code != kResultOk)
            return Failed(code, std::move(reason));
        SetDatabaseMode(file, target);

        SecretBytes work(kPwdDbChunk);

        Workspace w;
        const std::uint16_t keyCheck = DeriveDatabaseKey(Master, w.key);
        BlockTransform transform(kMethodIdea, true, w);
        SecureZero(w.key, sizeof w.key);

        SecretBytes text;
        std::size_t textLength = 0;
        for (std::size_t i = 0; i < Entries.Count(); ++i)
            textLength += Entries[i].size() + 2;
        // The plain length field is 32 bits and the padding must fit behind it.
        if (textLength > 0xFFFFFFF0u) return Failed(kResultNoMemory, DatabaseFailureText(kResultNoMemory));
        text.reserve(textLength);
        for (std::size_t i = 0; i < Entries.Count(); ++i) {
            const std::string_view line = Entries[i];
            text.insert(text.end(), line.begin(), line.end());
            text.push_back('\r');
            text.push_back('\n');
        }
        const std::uint32_t plainLength = static_cast<std::uint32_t>(text.size());

        // errno stays 0 for a failure the system gives no reason for.
        errno = 0;
        if (!WriteHeader(file, kMagic, kPwdDbHeaderLength, {plainLength, 0, keyCheck}))
            return FailedWithErrno(kResultWriteFailed);
        // The engine's chunk loop, its checksum over the padded text; the padding is zeros.
        std::size_t position = 0;
        std::uint32_t checksum = 0;
        int writeError = 0;
        const int run = EncipherChunks(
            Master, transform, w, work.data(), plainLength, true, false, checksum,
            [&](std::uint8_t* data, std::size_t count) {
                MoveBytes(data, text.data() + position, static_cast<long long>(count));
                position += count;
                return true;
            },
            [&](const std::uint8_t* data, std::size_t count) {
                errno = 0;
                if (file.WriteAll(data, count)) return true;
                writeError = errno;
                return false;
            });
        if (run != kResultOk) {
            errno = writeError;
            return FailedWithErrno(run);
        }
        errno = 0;
        if (!WriteHeaderChecksum(file, checksum)) return FailedWithErrno(kResultWriteFailed);
        errno = 0;
        if (!file.Commit()) return FailedWithErrno(kResultWriteFailed);
        return kResultOk;
    } catch (const std::bad_alloc&) {
        return Failed(kResultNoMemory, DatabaseFailureText(kResultNoMemory));
    } catch (const std::length_error&) {
        return Failed(kResultNoMemory, DatabaseFailureText(kResultNoMemory));
    }
}
