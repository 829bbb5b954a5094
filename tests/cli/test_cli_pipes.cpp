// SPDX-License-Identifier: GPL-3.0-or-later
// kelvane-cli through pipes: encrypt from standard input to standard output and back, cat, -o, the
// 2 GiB limit of standard input, and no plain byte in any file on the way.
#include "tests/cli/CliTestSupport.h"

#include "engine/ResultCodes.h"

#include <gtest/gtest.h>

#include <thread>

#if !defined(_WIN32)
#include <sys/ioctl.h>
#include <sys/stat.h>
#endif

using namespace filetest;
using namespace clitest;

namespace {

std::string Text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

class CliPipes : public Cli
{
protected:
    // kelvane-cli with `input` on standard input (a file); its standard output byte for byte.
    Outcome RunWith(const std::vector<std::string>& args, const Bytes& input, Bytes& out, const std::string& cwd = "")
    {
        Outcome o = Run(args, Text(input), cwd);
        out = ReadBytes(io / "stdout");
        return o;
    }

#if !defined(_WIN32)
    // kelvane-cli with standard input from a pipe that `feed` writes to (and closes after it);
    // standard output byte for byte.
    template <class Feed>
    Outcome RunThroughPipe(const std::vector<std::string>& args, Feed feed, Bytes& out, const std::string& cwd = "")
    {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) return {};
        std::vector<std::string> all{KELVANE_CLI_PATH};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string outPath = io / "stdout", errPath = io / "stderr";
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setsid();
            if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(127);
            const int o = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int e = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (o < 0 || e < 0 || ::dup2(pipeEnds[0], 0) < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(127);
            ::close(pipeEnds[1]);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(pipeEnds[0]);
        // A reader that stops early must not end the test with SIGPIPE.
        const auto previous = std::signal(SIGPIPE, SIG_IGN);
        feed(pipeEnds[1], pid);
        ::close(pipeEnds[1]);
        Outcome o = Finish(io, pid);
        std::signal(SIGPIPE, previous);
        out = ReadBytes(outPath);
        return o;
    }

    static bool WriteAll(int fd, const Bytes& data)
    {
        for (std::size_t done = 0; done < data.size();) {
            const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
#endif
};

// Standard input to standard output and back, byte for byte, for every method and for sizes around
// the block and chunk lengths; the container is one the file engine opens too.
TEST_F(CliPipes, StandardInputToStandardOutputAndBackForEveryMethod)
{
    const std::string pw = PasswordFile("pipe-pw1");
    for (const int method : {0, 1, 2, 3, 4}) {
        for (const std::size_t size : {std::size_t{0}, std::size_t{7}, std::size_t{10240}, std::size_t{70001}}) {
            SCOPED_TRACE("method " + std::to_string(method) + ", " + std::to_string(size) + " bytes");
            const Bytes plain = Pattern(size, static_cast<unsigned>(method * 100 + size));
            Bytes container;
            Outcome o = RunWith({"encrypt", "-m", std::to_string(method), "-p", pw, "-o", "-", "-"}, plain, container,
                                work.path());
            ASSERT_EQ(o.status, 0) << o.err;
            EXPECT_EQ(o.err, "");
            EXPECT_TRUE(work.List().empty()) << "a file was written beside the run";
            Bytes back;
            o = RunWith({"decrypt", "-p", pw, "-"}, container, back, work.path());
            EXPECT_EQ(o.status, 0) << o.err;
            EXPECT_TRUE(back == plain);
            // The file engine reads what the pipe wrote.
            WriteBytes(io / "piped.cry", container);
            TKV_Pwd engine;
            engine.SetPassword("pipe-pw1");
            ASSERT_EQ(engine.DecryptFile(io / "piped.cry"), kResultOk);
            EXPECT_TRUE(ReadBytes(io / "piped") == plain);
            std::filesystem::remove(io / "piped");
            std::filesystem::remove(io / "piped.cry");
#if !defined(_WIN32)
            // From a pipe, which the program holds in memory: the same container bytes.
            Bytes piped;
            o = RunThroughPipe(
                {"encrypt", "-m", std::to_string(method), "-p", pw, "-"}, [&](int fd, pid_t) { WriteAll(fd, plain); },
                piped, work.path());
            EXPECT_EQ(o.status, 0) << o.err;
            EXPECT_TRUE(piped == container);
            o = RunThroughPipe(
                {"cat", "-p", pw, "-"}, [&](int fd, pid_t) { WriteAll(fd, container); }, back, work.path());
            EXPECT_EQ(o.status, 0) << o.err;
            EXPECT_TRUE(back == plain);
            EXPECT_TRUE(work.List().empty());
#endif
        }
    }
}

// cat and decrypt -o - read a container without writing anything: the container stays, no plain
// file appears, and a stored password is used and kept.
TEST_F(CliPipes, CatAndDecryptToStandardOutputWriteNoFile)
{
    const std::string pw = PasswordFile("secret12");
    const Bytes a = Pattern(30000, 1), b = Pattern(100, 2);
    MakeContainer(work / "a.txt", a, 1, "secret12");
    MakeContainer(work / "b.txt", b, 4, "secret12");
    const Bytes containerA = ReadBytes(work / "a.txt.cry");
    Bytes out;
    Outcome o = RunWith({"cat", "-p", pw, work / "a.txt.cry", work / "b.txt.cry"}, {}, out);
    EXPECT_EQ(o.status, 0) << o.err;
    Bytes both = a;
    both.insert(both.end(), b.begin(), b.end());
    EXPECT_TRUE(out == both);
    o = RunWith({"decrypt", "-p", pw, "-o", "-", work / "a.txt.cry"}, {}, out);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(out == a);
    EXPECT_EQ(work.List(), (std::vector<std::string>{"a.txt.cry", "b.txt.cry"}));
    EXPECT_EQ(ReadBytes(work / "a.txt.cry"), containerA);
    // A wrong password writes nothing and says so.
    o = RunWith({"cat", "-p", PasswordFile("wrong-pass"), work / "a.txt.cry"}, {}, out);
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(Contains(o.err, "Invalid password for the file " + (work / "a.txt.cry"))) << o.err;
}

TEST_F(CliPipes, AStoredPasswordServesCatAndStays)
{
    const std::string master = PasswordFile("master-of-db"), db = io / "passwords.key";
    const Bytes plain = Pattern(5000, 3);
    WriteBytes(work / "k.txt", plain);
    Outcome o = Run({"encrypt", "-p", PasswordFile("stored-pw1"), "-D", db, "-M", master, work / "k.txt"});
    ASSERT_EQ(o.status, 0) << o.err;
    const Outcome stored = Run({"keys", "list", "-D", db, "-M", master});
    ASSERT_TRUE(Contains(stored.out, "present\t")) << stored.out << stored.err;
    for (int read = 0; read < 2; ++read) {
        Bytes out;
        o = RunWith({"cat", "-D", db, "-M", master, work / "k.txt.cry"}, {}, out);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_TRUE(out == plain);
    }
    o = Run({"keys", "list", "-D", db, "-M", master});
    EXPECT_EQ(o.out, stored.out) << o.err;
    // decrypt -o FILE is a read too: the container and the entry stay.
    o = Run({"decrypt", "-D", db, "-M", master, "-o", io / "copy", work / "k.txt.cry"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(ReadBytes(io / "copy"), plain);
    EXPECT_EQ(work.List(), std::vector<std::string>{"k.txt.cry"});
    o = Run({"keys", "list", "-D", db, "-M", master});
    EXPECT_EQ(o.out, stored.out) << o.err;
}

// The checksum is known at the end: the bytes already went out, then "damaged" and exit 1. Into a
// file the output never takes its name.
TEST_F(CliPipes, ADamagedContainerIsToldAfterItsBytes)
{
    const std::string pw = PasswordFile("secret12");
    const Bytes plain = Pattern(25000, 4);
    MakeContainer(work / "d", plain, 1, "secret12");
    Bytes damaged = ReadBytes(work / "d.cry");
    damaged[20000] ^= 0x40;
    WriteBytes(work / "d.cry", damaged);
    Bytes out;
    Outcome o = RunWith({"cat", "-p", pw, work / "d.cry"}, {}, out);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(out.size(), plain.size());
    EXPECT_TRUE(Contains(o.err, (work / "d.cry") + ": damaged")) << o.err;
    o = RunWith({"decrypt", "-p", pw, "-"}, damaged, out);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(out.size(), plain.size());
    EXPECT_TRUE(Contains(o.err, "standard input: damaged")) << o.err;
    o = Run({"decrypt", "-p", pw, "-o", io / "plain", work / "d.cry"});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(Contains(o.err, "damaged")) << o.err;
    EXPECT_FALSE(Exists(io / "plain"));
    EXPECT_EQ(work.List(), std::vector<std::string>{"d.cry"});
}

// -o names one output; it is put in place complete, replaces a file only with --force, and the input
// stays.
TEST_F(CliPipes, OutputToANamedFile)
{
    const std::string pw = PasswordFile("secret12");
    const Bytes plain = Pattern(12345, 5);
    WriteBytes(work / "in", plain);
    Outcome o = Run({"encrypt", "-p", pw, "-o", work / "out.cry", work / "in"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(ReadBytes(work / "in"), plain);
    o = Run({"decrypt", "-p", pw, "--output=" + (work / "back"), work / "out.cry"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(ReadBytes(work / "back"), plain);
    EXPECT_EQ(work.List(), (std::vector<std::string>{"back", "in", "out.cry"}));

    WriteBytes(work / "taken", Pattern(3, 6));
    o = Run({"decrypt", "-p", pw, "-o", work / "taken", work / "out.cry"});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(Contains(o.err, (work / "taken") + " already exists; use --force to overwrite it")) << o.err;
    EXPECT_EQ(ReadBytes(work / "taken"), Pattern(3, 6));
    o = Run({"decrypt", "-f", "-p", pw, "-o", work / "taken", work / "out.cry"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(ReadBytes(work / "taken"), plain);

    o = Run({"encrypt", "-p", pw, "-o", work / "missing/x.cry", work / "in"});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(Contains(o.err, (work / "missing/x.cry") + ": cannot create: No such file or directory")) << o.err;
#if !defined(_WIN32)
    // Plain data from standard input is its owner's alone.
    const mode_t umaskBefore = ::umask(022);
    o = Run({"decrypt", "-p", pw, "-o", work / "from-input", "-"}, Text(ReadBytes(work / "out.cry")));
    EXPECT_EQ(o.status, 0) << o.err;
    struct stat st
    {
    };
    ASSERT_EQ(::stat((work / "from-input").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ::umask(umaskBefore);
#endif
}

// With "-" as the input and no password file the terminal is asked; without one the run stops with
// the usual message, before anything is written.
TEST_F(CliPipes, WithoutPasswordFileOrTerminalNothingIsWritten)
{
    Bytes out;
    const Outcome o = RunWith({"encrypt", "-o", "-", "-"}, Pattern(100, 7), out, work.path());
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(Contains(o.err, "no terminal to ask for the password; use --password-file")) << o.err;
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(work.List().empty());
}

// A container holds less than 2 GiB: more on standard input is refused with a message and nothing
// is written, whether it comes as a file or through a pipe.
TEST_F(CliPipes, StandardInputBeyondTheLimitIsRefused)
{
#if defined(_WIN32)
    KELVANE_POSIX_ONLY("a sparse file and a pipe of 2 GiB");
#else
    const std::string pw = PasswordFile("secret12");
    const std::string limitText = "standard input holds more than 2147483647 bytes";
    // A file of 2 GiB and one byte that takes no room on the disk.
    const std::string sparse = io / "sparse";
    {
        const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, kMaxPlainSize + 2), 0);
        ::close(fd);
    }
    Bytes out;
    const pid_t pid = [&] {
        std::vector<std::string> args{KELVANE_CLI_PATH, "encrypt", "-p", pw, "-o", "-", "-"};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string outPath = io / "stdout", errPath = io / "stderr";
        const pid_t child = ::fork();
        if (child == 0) {
            const int i = ::open(sparse.c_str(), O_RDONLY);
            const int so = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int se = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (i < 0 || so < 0 || se < 0 || ::dup2(i, 0) < 0 || ::dup2(so, 1) < 0 || ::dup2(se, 2) < 0) ::_exit(127);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        return child;
    }();
    Outcome o = Finish(io, pid);
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(Contains(o.err, limitText)) << o.err;
    EXPECT_EQ(o.out, "");

    // Through a pipe: 2 GiB and one byte of zeros, never on a disk; the program stops reading at
    // the limit, so the rest of the stream meets a closed pipe.
    long long sent = 0;
    o = RunThroughPipe(
        {"encrypt", "-p", pw, "-o", "-", "-"},
        [&](int fd, pid_t) {
            const Bytes block(1 << 20, 0);
            while (sent <= kMaxPlainSize) {
                const auto count = static_cast<std::size_t>(
                    std::min<long long>(static_cast<long long>(block.size()), kMaxPlainSize + 1 - sent));
                const ssize_t n = ::write(fd, block.data(), count);
                if (n <= 0) break;
                sent += n;
            }
        },
        out, work.path());
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(Contains(o.err, limitText)) << o.err;
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(work.List().empty());
    EXPECT_GT(sent, kMaxPlainSize - (1 << 20)) << "the program did not take in standard input up to the limit";
#endif
}

// A stop while standard input is still coming ends the run like any stop: nothing written, 130.
TEST_F(CliPipes, CtrlCWhileReadingStandardInput)
{
#if defined(_WIN32)
    KELVANE_POSIX_ONLY("signals and pipes");
#else
    const std::string pw = PasswordFile("secret12");
    Bytes out;
    bool drained = false;
    const Outcome o = RunThroughPipe(
        {"encrypt", "-p", pw, "-o", "-", "-"},
        [&](int fd, pid_t pid) {
            WriteAll(fd, Pattern(50000, 8));
            // Once the program has taken all that came, it waits for more.
            for (int attempt = 0; attempt < 10000 && !drained; ++attempt) {
                int waiting = 0;
                drained = ::ioctl(fd, FIONREAD, &waiting) == 0 && waiting == 0;
                if (!drained) ::usleep(1000);
            }
            // A signal just before the read begins is seen only after it, which never ends: signal
            // again until the program has ended (seen without reaping it).
            for (int attempt = 0; attempt < 2000; ++attempt) {
                ::kill(pid, SIGINT);
                siginfo_t info{};
                if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                    info.si_pid == pid)
                    break;
                ::usleep(1000);
            }
        },
        out);
    ASSERT_TRUE(drained);
    EXPECT_EQ(o.status, 130);
    EXPECT_TRUE(Contains(o.err, "stopped while reading standard input; nothing was written")) << o.err;
    EXPECT_TRUE(out.empty());
#endif
}

} // namespace
