// SPDX-License-Identifier: GPL-3.0-or-later
// One file's work while another program or another user of the machine changes its folder: the work
// acts on the file it checked, never on a name looked up again. Each race happens at a fixed moment:
// a callback of the work, the engine's pause between chunks, a pause point of the file layer, or the
// very call that changes a mode (see ModeChangeSeam below).
#include "tests/filecrypt/FileCryptorTestSupport.h"

#include "tests/common/OtherUser.h"

#include "engine/fs/TestSeams.h"

#if !defined(_WIN32)

#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

using namespace cryptortest;

constexpr const char* kFilePassword = "file password";

unsigned ModeOf(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777u : 0xFFFFu;
}

// Another file put under `path` the way a program saves one: written beside it, renamed over it.
void RenameOver(const std::string& path, const Bytes& content)
{
    WriteBytes(path + ".next", content);
    ASSERT_EQ(::rename((path + ".next").c_str(), path.c_str()), 0);
}

bool LogHasError(const std::vector<std::string>& log)
{
    for (const std::string& entry : log)
        if (entry.rfind("error ", 0) == 0) return true;
    return false;
}

// Sets the process's umask for one test.
class Umask
{
public:
    explicit Umask(mode_t mask) : before_(::umask(mask)) {}
    ~Umask() { ::umask(before_); }

private:
    mode_t before_;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// The mode-change seam: every call that changes a mode first puts a symbolic link to a file of someone
// else's under the names of the file being worked on, as another user who owns the folder would.
// Calls through a name follow the link and change the victim; calls on a descriptor cannot.

namespace modeseam {

bool armed = false;
std::vector<std::string> names; // swapped at the first mode change that finds them as regular files
std::string victim;
int throughNames = 0; // mode changes that named a path and followed links

void SwapIn()
{
    if (!armed) return;
    for (auto name = names.begin(); name != names.end();) {
        struct stat st;
        if (::lstat(name->c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            if (::rename(name->c_str(), (*name + ".moved").c_str()) != 0 ||
                ::symlink(victim.c_str(), name->c_str()) != 0)
                std::abort();
            name = names.erase(name);
        } else {
            ++name;
        }
    }
}

template <class Function>
Function Real(const char* symbol)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, symbol));
}

} // namespace modeseam

extern "C" int chmod(const char* path, mode_t mode)
{
    if (modeseam::armed) ++modeseam::throughNames;
    modeseam::SwapIn();
    static const auto real = modeseam::Real<int (*)(const char*, mode_t)>("chmod");
    return real(path, mode);
}

extern "C" int fchmodat(int dirFd, const char* path, mode_t mode, int flags)
{
    if (modeseam::armed && (flags & AT_SYMLINK_NOFOLLOW) == 0) ++modeseam::throughNames;
    modeseam::SwapIn();
    static const auto real = modeseam::Real<int (*)(int, const char*, mode_t, int)>("fchmodat");
    return real(dirFd, path, mode, flags);
}

extern "C" int fchmod(int fd, mode_t mode)
{
    modeseam::SwapIn();
    static const auto real = modeseam::Real<int (*)(int, mode_t)>("fchmod");
    return real(fd, mode);
}

namespace {

// Finding: a mode was set with chmod(path) after a check on the name, so a link swapped in between
// made a file of someone else's (a root-only file, when root ran the work) take the source's mode.
TEST_F(FileCryptorTest, NoModeIsChangedThroughANameALinkCouldTakeOver)
{
    const struct
    {
        const char* what;
        bool encrypting;
        unsigned mode; // of the source
        bool keep;
    } cases[] = {
        {"encrypt --keep --force, writable", true, 0666, true},
        {"encrypt, read-only", true, 0444, false},
        {"encrypt --keep, read-only", true, 0444, true},
        {"decrypt, read-only container", false, 0444, false},
    };
    const Bytes secret = {'r', 'o', 'o', 't', ' ', 'o', 'n', 'l', 'y'};
    table.Master.Store = false; // no password database: the passwords are asked
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir other;
        modeseam::victim = other.Path("victim");
        WriteBytes(modeseam::victim, secret);
        ASSERT_EQ(::chmod(modeseam::victim.c_str(), 0600), 0);
        const FileJob job = Job("f", c.encrypting);
        if (c.encrypting)
            WriteBytes(job.Source, plain);
        else
            MakeContainer("f", plain, kFilePassword);
        ASSERT_EQ(::chmod(job.Source.c_str(), c.mode), 0);
        cryptor.Overwrite = OverwritePolicy::Replace;
        cryptor.KeepSource = c.keep;
        ui.Answer(kFilePassword);

        modeseam::names = {job.Source, job.Target};
        modeseam::throughNames = 0;
        modeseam::armed = true;
        cryptor.Process(job);
        modeseam::armed = false;

        EXPECT_EQ(ModeOf(modeseam::victim), 0600u) << "a mode was set through a link";
        EXPECT_EQ(ReadBytes(modeseam::victim), secret);
        EXPECT_EQ(modeseam::throughNames, 0) << "modes are changed on descriptors only";
        // The file that was moved aside for the link keeps its own mode.
        if (ModeOf(job.Source + ".moved") != 0xFFFFu) {
            EXPECT_EQ(ModeOf(job.Source + ".moved"), c.mode);
        }
        for (const std::string& name : dir.Names())
            ASSERT_EQ(::unlink(dir.Path(name).c_str()), 0);
        ui.Log.clear();
    }
}

// Finding: the wipe opened the source again by its name, so a new version of the file renamed over it
// after the container appeared was overwritten and erased; during decryption another container renamed
// over the source was deleted. The newcomer stays as it is, under its name, and the user is told.
TEST_F(FileCryptorTest, AFileRenamedOverTheSourceBeforeItsRemovalIsLeftAlone)
{
    const Bytes newcomer = {'n', 'e', 'w', ' ', 'v', 'e', 'r', 's', 'i', 'o', 'n'};
    table.Master.Store = false; // no password database: the passwords are asked
    for (const bool encrypting : {true, false}) {
        SCOPED_TRACE(encrypting ? "encrypting" : "decrypting");
        const FileJob job = Job("f", encrypting);
        Bytes replacement = newcomer;
        if (encrypting) {
            WriteBytes(job.Source, plain);
        } else {
            MakeContainer("g", newcomer, "another password");
            replacement = ReadBytes(dir.Path("g.cry"));
            ASSERT_EQ(::unlink(dir.Path("g.cry").c_str()), 0);
            MakeContainer("f", plain, kFilePassword);
        }
        // The file the work checked, as its descriptor sees it afterwards.
        const int checked = ::open(job.Source.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(checked, 0);
        ui.OnRemoving = [&] { RenameOver(job.Source, replacement); };
        ui.Answer(kFilePassword);
        const FileResult result = cryptor.Process(job);
        ui.OnRemoving = nullptr;

        EXPECT_EQ(ReadBytes(job.Source), replacement) << "the newcomer keeps its name and its content";
        EXPECT_EQ(result.Outcome, FileOutcome::DoneSourceKept);
        EXPECT_TRUE(LogHasError(ui.Log)) << "the user is told";
        if (encrypting) {
            EXPECT_EQ(ReadBytes(job.Target).size(), 35u + plain.size() + 8u - plain.size() % 8u);
        } else {
            EXPECT_EQ(ReadBytes(job.Target), plain);
        }
        std::vector<std::string> names = dir.Names();
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"f", "f.cry"})) << "no tilde name, no temporary file";
        // The plain file that was read is nameless now; what it held is in the container, so its data
        // is wiped all the same. A container is only deleted.
        struct stat st;
        ASSERT_EQ(::fstat(checked, &st), 0);
        EXPECT_EQ(st.st_nlink, 0u);
        if (encrypting) {
            EXPECT_EQ(st.st_size, 0);
        }
        ::close(checked);
        for (const std::string& name : dir.Names())
            ASSERT_EQ(::unlink(dir.Path(name).c_str()), 0);
        ui.Log.clear();
    }
}

// Finding: the container was named with the mode of a new file (0666 less the umask) and given the
// source's mode only afterwards, so another user could open the container of a file only its owner may
// read, and even write through that handle once the plain file was wiped. It has the source's mode,
// and its owner and group where the system allows, from the moment it has a name.
TEST_F(FileCryptorTest, TheContainerHasTheSourcesModeAndOwnerWhenItGetsItsName)
{
    const Umask open(0); // the worst mask: new files would be writable by all
    const bool root = ::geteuid() == 0;
    const struct
    {
        const char* what;
        unsigned mode;
        bool otherUsersFile; // the source belongs to the other user (root encrypts it)
    } cases[] = {
        {"owner-only", 0600, false},
        {"group may read", 0640, false},
        {"read-only", 0400, false},
        {"another user's file", 0600, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.otherUsersFile && !root) continue; // only root can encrypt another user's file
        const FileJob job = Job("f", true);
        WriteBytes(job.Source, plain);
        ASSERT_EQ(::chmod(job.Source.c_str(), c.mode), 0);
        if (c.otherUsersFile) {
            ASSERT_EQ(::chown(job.Source.c_str(), otheruser::kUid, otheruser::kGid), 0);
        }
        unsigned namedMode = 0;
        struct stat named
        {
        };
        std::string otherUserWrite = "not tried";
        ui.OnWorkEnded = [&] {
            namedMode = ModeOf(job.Target);
            ::lstat(job.Target.c_str(), &named);
            if (root && !c.otherUsersFile) {
                ::chmod(dir.Path("").c_str(), 0755); // the folder lets the other user in
                otherUserWrite = otheruser::OtherUserOpens(job.Target, O_WRONLY);
            }
        };
        ui.Answer(kFilePassword);
        EXPECT_EQ(cryptor.Process(job).Outcome, FileOutcome::Done);
        ui.OnWorkEnded = nullptr;
        EXPECT_EQ(namedMode, c.mode);
        EXPECT_EQ(ModeOf(job.Target), c.mode);
        if (c.otherUsersFile) {
            EXPECT_EQ(named.st_uid, otheruser::kUid);
            EXPECT_EQ(named.st_gid, otheruser::kGid);
        } else if (root) {
            EXPECT_EQ(otherUserWrite, std::strerror(EACCES));
        }
        ASSERT_EQ(::unlink(job.Target.c_str()), 0);
        ui.Log.clear();
    }
}

// The same while the container is written, where the system has no unnamed files: its temporary name
// is no way in for another user.
TEST_F(FileCryptorTest, TheTemporaryContainerIsOwnerOnlyWhileWritten)
{
    const Umask open(0);
    const FileJob job = Job("f", true);
    WriteBytes(job.Source, Bytes(5 * 10240, 0x11));
    ASSERT_EQ(::chmod(job.Source.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(dir.Path("").c_str(), 0755), 0);
    testseams::FaultsOf(engine).namedTemporary = true;
    std::vector<unsigned> modes;
    std::string otherUserWrite = "not tried";
    engine.ProcessMessages = [&] {
        for (const std::string& name : dir.Names())
            if (name.rfind(".kvtmp-", 0) == 0) {
                modes.push_back(ModeOf(dir.Path(name)));
                if (::geteuid() == 0 && otherUserWrite == "not tried")
                    otherUserWrite = otheruser::OtherUserOpens(dir.Path(name), O_WRONLY);
            }
    };
    ui.Answer(kFilePassword);
    EXPECT_EQ(cryptor.Process(job).Outcome, FileOutcome::Done);
    engine.ProcessMessages = nullptr;
    testseams::FaultsOf(engine).namedTemporary = false;
    ASSERT_FALSE(modes.empty()) << "the temporary file was not seen";
    for (const unsigned mode : modes)
        EXPECT_EQ(mode, 0600u);
    if (::geteuid() == 0) {
        EXPECT_EQ(otherUserWrite, std::strerror(EACCES));
    }
    EXPECT_EQ(ModeOf(job.Target), 0644u);
}

// Finding: a read-only source was made writable for the whole work (for the wipe at its end), so a
// run killed on the way left it, and every other name of it, writable. Killed at any moment, the source
// and its other names keep their mode.
TEST_F(FileCryptorTest, AReadOnlySourceKeepsItsModeWhereverTheRunIsKilled)
{
    enum class Stage
    {
        Reading,
        Named,
        InPlace,
        Removing,
        WipeOpened,
        WipeOverwritten,
        WipeRenamed,
        WipeTruncated,
    };
    const struct
    {
        const char* what;
        Stage stage;
        bool wiped; // reached only when the file is wiped (no other name shares it)
    } stages[] = {
        {"while it is read", Stage::Reading, false},
        {"once the container has its name", Stage::Named, false},
        {"with the container in place", Stage::InPlace, false},
        {"before it is removed", Stage::Removing, false},
        {"open for the wipe", Stage::WipeOpened, true},
        {"overwritten", Stage::WipeOverwritten, true},
        {"renamed", Stage::WipeRenamed, true},
        {"truncated", Stage::WipeTruncated, true},
    };
    for (const bool otherName : {false, true}) {
        for (const auto& s : stages) {
            if (s.wiped && otherName) continue;
            SCOPED_TRACE(std::string(s.what) + (otherName ? ", with another name" : ""));
            const FileJob job = Job("f", true);
            WriteBytes(job.Source, Bytes(3 * 10240, 0x22));
            ASSERT_EQ(::chmod(job.Source.c_str(), 0444), 0);
            if (otherName) {
                ASSERT_EQ(::link(job.Source.c_str(), dir.Path("other").c_str()), 0);
            }
            ui.Answer(kFilePassword);
            const Stage stage = s.stage;
            const pid_t pid = ::fork();
            if (pid == 0) {
                const auto at = [stage](Stage here) {
                    if (here == stage) ::raise(SIGKILL);
                };
                engine.ProcessMessages = [at] { at(Stage::Reading); };
                ui.OnWorkEnded = [at] { at(Stage::Named); };
                ui.OnTargetInPlace = [at] { at(Stage::InPlace); };
                ui.OnRemoving = [at] { at(Stage::Removing); };
                testseams::OnPause = [at](FilePause point) {
                    if (point == FilePause::WipeOpened) at(Stage::WipeOpened);
                    if (point == FilePause::WipeOverwritten) at(Stage::WipeOverwritten);
                    if (point == FilePause::WipeRenamed) at(Stage::WipeRenamed);
                    if (point == FilePause::WipeTruncated) at(Stage::WipeTruncated);
                };
                cryptor.Process(job);
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the run never got there";
            for (const std::string& name : dir.Names()) {
                if (name == "f.cry") continue;
                EXPECT_EQ(ModeOf(dir.Path(name)), 0444u) << name;
            }
            for (const std::string& name : dir.Names())
                ASSERT_EQ(::unlink(dir.Path(name).c_str()), 0);
            ui.Log.clear();
        }
    }
}

} // namespace

#endif
