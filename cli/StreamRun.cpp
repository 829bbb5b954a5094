// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/StreamRun.h"

#include "cli/CliMessages.h"
#include "cli/CliPasswordUi.h"
#include "cli/CliPasswords.h"
#include "cli/CryptRun.h"
#include "cli/Progress.h"
#include "cli/Terminal.h"
#include "engine/ResultCodes.h"
#include "engine/SecureZero.h"
#include "engine/container/Keys.h"
#include "engine/container/TKV_Pwd.h"
#include "engine/fs/FileSystem.h"
#include "engine/fs/SourceFile.h"
#include "filecrypt/FileCryptor.h"
#include "passwords/TKV_PwdTable.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#else
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr std::size_t kCopyBlock = 64 * 1024;

} // namespace

#if defined(_WIN32)
// In memory, in blocks that are cleared when they go: growing one buffer would leave copies behind.
struct HeldInput::Held
{
    std::vector<SecretBytes> blocks;
    long long size = 0;
    long long at = 0;
};

HeldInput::Outcome HeldInput::Take(int fd, long long limit)
{
    ::_setmode(fd, _O_BINARY);
    for (;;) {
        if (StopFlag().load()) return Outcome::Stopped;
        if (held_->blocks.empty() || held_->blocks.back().size() == kCopyBlock * 16) {
            held_->blocks.emplace_back();
            held_->blocks.back().reserve(kCopyBlock * 16);
        }
        SecretBytes& block = held_->blocks.back();
        const std::size_t used = block.size();
        block.resize(kCopyBlock * 16);
        const int n = ::_read(fd, block.data() + used, static_cast<unsigned>(block.size() - used));
        if (n < 0) {
            block.resize(used);
            if (errno == EINTR) continue;
            return Outcome::Failed;
        }
        block.resize(used + static_cast<std::size_t>(n));
        if (n == 0) break;
        held_->size += n;
        if (held_->size > limit) return Outcome::TooLarge;
    }
    return Outcome::Held;
}

std::size_t HeldInput::Read(void* data, std::size_t count)
{
    std::size_t done = 0;
    const long long blockSize = static_cast<long long>(kCopyBlock) * 16;
    while (done < count && held_->at < held_->size) {
        const SecretBytes& block = held_->blocks[static_cast<std::size_t>(held_->at / blockSize)];
        const auto offset = static_cast<std::size_t>(held_->at % blockSize);
        const std::size_t take = std::min(count - done, block.size() - offset);
        std::memcpy(static_cast<char*>(data) + done, block.data() + offset, take);
        done += take;
        held_->at += static_cast<long long>(take);
    }
    errno = 0;
    return done;
}

HeldInput::~HeldInput() = default;
#else
// A descriptor read from `base` on: an anonymous memory file of ours, or standard input itself when
// it is a regular file.
struct HeldInput::Held
{
    int fd = -1;
    bool own = false;
    long long base = 0;
    long long size = 0;
    long long at = 0;
};

HeldInput::Outcome HeldInput::Take(int fd, long long limit)
{
    struct stat st
    {
    };
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const off_t position = ::lseek(fd, 0, SEEK_CUR);
        if (position >= 0) {
            held_->fd = fd;
            held_->base = position;
            held_->size = std::max<long long>(0, st.st_size - position);
            return held_->size > limit ? Outcome::TooLarge : Outcome::Held;
        }
    }
    held_->fd = ::memfd_create("kelvane-cli standard input", MFD_CLOEXEC);
    if (held_->fd < 0) return Outcome::Failed;
    held_->own = true;
    SecretBytes buffer(kCopyBlock);
    for (;;) {
        if (StopFlag().load()) return Outcome::Stopped;
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Outcome::Failed;
        if (n == 0) break;
        // Refused as soon as the limit is passed, without reading the rest.
        if (held_->size + n > limit) return Outcome::TooLarge;
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = ::write(held_->fd, buffer.data() + written, static_cast<std::size_t>(n - written));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return Outcome::Failed;
            written += w;
        }
        held_->size += n;
    }
    return Outcome::Held;
}

std::size_t HeldInput::Read(void* data, std::size_t count)
{
    std::size_t done = 0;
    while (done < count && held_->at < held_->size) {
        const auto want = static_cast<std::size_t>(
            std::min<long long>(static_cast<long long>(count - done), held_->size - held_->at));
        const ssize_t n = ::pread(held_->fd, static_cast<char*>(data) + done, want, held_->base + held_->at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return done;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
        held_->at += n;
    }
    if (done < count) errno = 0;
    return done;
}

HeldInput::~HeldInput()
{
    if (held_ && held_->own) ::close(held_->fd);
}
#endif

HeldInput::HeldInput() : held_(std::make_unique<Held>()) {}

long long HeldInput::Size() const
{
    return held_->size;
}

bool HeldInput::Rewind()
{
    held_->at = 0;
    return true;
}

namespace {

// A named file, read from its start; reading it again opens it again and must find the very file
// read the first time, unchanged.
class NamedInput : public StreamInput
{
public:
    bool Open(const std::string& path)
    {
        path_ = path;
        file_ = std::make_unique<SourceFile>();
        if (!file_->Open(path)) return false;
        file_->UnchangedSinceOpen(identity_);
        return true;
    }
    bool NotRegular() const { return file_->NotRegular(); }
    int Mode() const { return file_->Mode(); }
    bool Unchanged() const
    {
        FileIdentity now;
        return file_->UnchangedSinceOpen(now) && now == identity_;
    }

    long long Size() const override { return file_->Size(); }
    std::size_t Read(void* data, std::size_t count) override
    {
        begun_ = true;
        return file_->Read(data, count);
    }
    bool Rewind() override
    {
        if (!begun_) return true;
        file_ = std::make_unique<SourceFile>();
        begun_ = false;
        if (!file_->Open(path_)) return false;
        FileIdentity now;
        return file_->UnchangedSinceOpen(now) && now == identity_;
    }

private:
    std::string path_;
    std::unique_ptr<SourceFile> file_;
    FileIdentity identity_;
    bool begun_ = false;
};

class StandardOutput : public StreamOutput
{
public:
    StandardOutput()
    {
        std::fflush(stdout);
#if defined(_WIN32)
        ::_setmode(::_fileno(stdout), _O_BINARY);
#endif
    }
    bool Write(const void* data, std::size_t count) override
    {
        const auto* bytes = static_cast<const char*>(data);
        while (count > 0) {
#if defined(_WIN32)
            const int n = ::_write(1, bytes, static_cast<unsigned>(std::min<std::size_t>(count, 1u << 30)));
#else
            const ssize_t n = ::write(STDOUT_FILENO, bytes, count);
#endif
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                error_ = errno;
                return false;
            }
            bytes += n;
            count -= static_cast<std::size_t>(n);
        }
        return true;
    }
    int Error() const
    {
        return error_;
    }

private:
    int error_ = 0;
};

// The output the user named: written beside it and put in place only once complete, owner-only
// while it holds plain data.
class FileOutput : public StreamOutput
{
public:
    bool Open(const std::string& path, bool plain) { return file_.Open(path, plain); }
    bool Write(const void* data, std::size_t count) override { return file_.WriteAll(data, count); }
    bool CanWriteAt() const override { return true; }
    bool WriteAt(const void* data, std::size_t count, long long offset) override
    {
        return file_.WriteAt(data, count, offset);
    }
    ReplacementFile::CommitResult Commit(bool mayReplace, int mode) { return file_.Commit(mayReplace, mode); }

private:
    ReplacementFile file_;
};

// One run of encrypt or decrypt through a stream, or of cat: the file password asked at most once,
// and with --keyfile each container's stored password, used and kept.
class StreamRun
{
public:
    explicit StreamRun(const Options& options)
        : options_(options), encrypting_(options.command == "encrypt"), ui_(options.masterPasswordFile, &StopFlag()),
          table_(ui_)
    {
        engine_.Abort = &StopFlag();
    }
    ~StreamRun() { engine_.ClearPassword(); }

    bool Start()
    {
        if (!options_.keyfile) return true;
        table_.Master.Dir = DatabaseName(*options_.keyfile);
        table_.Master.Store = true;
        if (!table_.PromptForMasterPassword()) {
            if (!ui_.RefusalTold()) Complain("the password database cannot be used without its master password");
            return false;
        }
        return true;
    }

    // `input` ("-": standard input) into `output` ("-": standard output). True when done.
    bool One(const std::string& input, const std::string& output);

private:
    bool Password()
    {
        if (engine_.Entered) return true;
        if (askedInVain_) return false;
        auto password = ObtainPassword(options_, encrypting_);
        if (!password) {
            askedInVain_ = true;
            return false;
        }
        engine_.SetPassword(password->str());
        engine_.Entered = true;
        return true;
    }

    int Run(StreamInput& input, StreamOutput& output, const std::string& name, long long size, bool draw)
    {
        ProgressLine progress;
        progress.Start(name, size, draw);
        engine_.ProcessMessages = [&] { progress.Update(engine_.BlocksDone, engine_.BlocksTotal); };
        const int code =
            encrypting_ ? engine_.EncryptStream(input, options_.method, output) : engine_.DecryptStream(input, output);
        engine_.ProcessMessages = nullptr;
        progress.Finish();
        return code;
    }

    const Options& options_;
    bool encrypting_;
    TKV_Pwd engine_;
    CliPasswordUi ui_;
    TKV_PwdTable table_;
    bool askedInVain_ = false;
};

bool StreamRun::One(const std::string& inputName, const std::string& outputName)
{
    const bool fromInput = inputName == "-";
    const bool toOutput = outputName == "-";
    const std::string name = fromInput ? std::string("standard input") : inputName;
    if (!fromInput && IsDirectory(inputName)) {
        Complain(inputName + " is a directory; name a file");
        return false;
    }
    if (encrypting_ && toOutput && OutputGoesToTerminal()) {
        Complain("standard output is a terminal, and a container is no text; redirect it or use -o FILE");
        return false;
    }
    if (!toOutput && !options_.force && GetFileKind(outputName) != FileKind::Missing) {
        Complain(outputName + " already exists; use --force to overwrite it");
        return false;
    }

    // A container records the plain size before the data: what comes on standard input is held whole.
    const long long limit = encrypting_ ? kMaxPlainSize : kMaxPlainSize + 8 + kLongHeaderLength;
    HeldInput held;
    NamedInput named;
    StreamInput* input = &held;
    if (fromInput) {
        switch (held.Take(0, limit)) {
        case HeldInput::Outcome::Held:
            break;
        case HeldInput::Outcome::TooLarge:
            Complain(encrypting_ ? "standard input holds more than " + std::to_string(kMaxPlainSize) +
                                       " bytes, the most a container holds (2 GiB less one byte); nothing was written"
                                 : "standard input holds more than any container does; nothing was written");
            return false;
        case HeldInput::Outcome::Stopped:
            Complain("stopped while reading standard input; nothing was written");
            return false;
        case HeldInput::Outcome::Failed:
            Complain(std::string("cannot read standard input: ") + std::strerror(errno));
            return false;
        }
    } else {
        if (!named.Open(inputName)) {
            Complain(named.NotRegular() ? EngineErrorMessage(kResultNotRegularFile, inputName, false)
                                        : CannotOpen(inputName));
            return false;
        }
        if (encrypting_ && named.Size() > kMaxPlainSize) {
            Complain(EngineErrorMessage(kResultTooLarge, inputName, false));
            return false;
        }
        input = &named;
    }

    // A stored password serves this one read and stays stored: a read is not a decryption.
    RecalledPassword recalled;
    if (!encrypting_ && options_.keyfile && EndsWithCry(inputName))
        recalled = table_.RecallPassword(DatabaseName(inputName.substr(0, inputName.size() - 4)), engine_);
    if (!recalled && !Password()) return false;

    StandardOutput standard;
    FileOutput file;
    StreamOutput* output = &standard;
    if (!toOutput) {
        if (!file.Open(outputName, !encrypting_)) {
            Complain(CannotCreate(outputName));
            return false;
        }
        output = &file;
    }
    // Over a pager or a terminal the line would be in the way of what is read.
    const bool draw = ProgressAllowed(options_.progress, options_.quiet) && (!toOutput || !OutputGoesToTerminal());
    int code = Run(*input, *output, name, input->Size(), draw);
    if (recalled && code == kResultWrongPassword && !StopFlag().load()) {
        recalled.Restore();
        Complain("the password stored for " + inputName.substr(0, inputName.size() - 4) + " does not open " +
                 inputName + "; trying the file password");
        if (!Password()) return false;
        code = Run(*input, *output, name, input->Size(), draw);
    }
    if (recalled) recalled.Restore();
    // A named file read in one pass may have changed meanwhile: the container would not be its data.
    if (code == kResultOk && !fromInput && !named.Unchanged())
        code = encrypting_ ? kResultPlainChanged : kResultCryptedChanged;

    if (code != kResultOk) {
        if (toOutput && code == kResultDamaged)
            Complain(name + ": damaged: the password was accepted, but the data does not match the container's "
                            "checksum; what went to standard output is not the file that was encrypted");
        else if (toOutput && (code == kResultPlainChanged || code == kResultCryptedChanged))
            Complain(name + " changed while it was read; what went to standard output does not match its checksum "
                            "and must not be kept");
        else if (code == kResultWriteFailed && toOutput)
            Complain(std::string("cannot write to standard output: ") + std::strerror(standard.Error()));
        else
            Complain(FileProblem(code, name, outputName));
        return false;
    }
    if (!toOutput) {
        // The plain file gets the container's permissions once complete, as a decryption gives them;
        // from standard input it stays its owner's alone.
        const int mode = !encrypting_ && !fromInput ? named.Mode() : -1;
        switch (file.Commit(options_.force, mode)) {
        case ReplacementFile::CommitResult::Done:
            break;
        case ReplacementFile::CommitResult::TargetExists:
            Complain(EngineErrorMessage(kResultTargetAppeared, outputName, false));
            return false;
        case ReplacementFile::CommitResult::Failed:
            Complain(outputName + ": cannot write: " + std::strerror(errno));
            return false;
        }
    }
    Tell(std::string(encrypting_ ? "encrypted " : "decrypted ") + name + " into " +
         (toOutput ? std::string("standard output") : outputName));
    return true;
}

} // namespace

int RunStreamCrypt(const Options& options)
{
    StreamRun run(options);
    if (!run.Start()) return kExitFailed;
    return run.One(options.files.front(), options.output.value_or("-")) ? kExitOk : kExitFailed;
}

int RunStreamCat(const Options& options)
{
    StreamRun run(options);
    if (!run.Start()) return kExitFailed;
    bool failed = false;
    for (std::size_t i = 0; i < options.files.size(); ++i) {
        if (StopFlag().load()) {
            Complain("stopped; " + options.files[i] + " and the files after it were not processed");
            return kExitFailed;
        }
        failed = !run.One(options.files[i], "-") || failed;
    }
    return failed ? kExitFailed : kExitOk;
}
