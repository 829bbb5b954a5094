// SPDX-License-Identifier: GPL-3.0-or-later
// kelvane-cli as a user runs it: the real binary started with arguments and standard input, its exit
// status, its messages and its files. Shared by the tests of each command.
#pragma once

#include "engine/container/PasswordText.h"
#include "engine/container/TKV_Pwd.h"

#include "tests/engine/FileTestSupport.h"
#include "tests/passwords/PwdTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#if defined(_WIN32)
#include "engine/fs/WinText.h"

#include "engine/fs/WindowsHeader.h"
#else
#include "tests/common/OtherUser.h"
#include "tests/common/ProcLocks.h"

#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace clitest {

using namespace filetest;

inline void WriteText(const std::string& path, const std::string& text)
{
    WriteBytes(path, Bytes(text.begin(), text.end()));
}

inline std::string ReadText(const std::string& path)
{
    const Bytes b = ReadBytes(path);
    return std::string(b.begin(), b.end());
}

inline std::string MagicOf(const std::string& path)
{
    const Bytes b = ReadBytes(path);
    return b.size() >= 4 ? std::string(b.begin(), b.begin() + 4) : std::string();
}

inline bool Contains(const std::string& haystack, const std::string& needle)
{
    return haystack.find(needle) != std::string::npos;
}

struct Outcome
{
    int status = -1000; // exit status, or minus the signal that ended the program
    std::string out;
    std::string err;
};

#if defined(_WIN32)
using Process = HANDLE; // the started program's process handle

// kelvane-cli.exe beside this test program, where the build puts both.
inline std::string CliPath()
{
    wchar_t self[32768];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, 32768);
    std::wstring path(self, length);
    path.resize(path.find_last_of(L"\\/") + 1);
    return NarrowToUtf8(path + L"kelvane-cli.exe");
}

// One argument as CommandLineToArgvW reads it back.
inline std::wstring Quoted(const std::wstring& arg)
{
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

inline HANDLE Inheritable(const std::string& path, DWORD access, DWORD disposition)
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return ::CreateFileW(WidenUtf8(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Starts kelvane-cli with `args`; standard input from `input`, output and errors into files under
// `io`. The program gets no console, so it can never ask for a password.
inline Process Start(const TempDir& io, const std::vector<std::string>& args, const std::string& input,
                     const std::string& cwd = "")
{
    const std::string in = io / "stdin", out = io / "stdout", err = io / "stderr";
    WriteText(in, input);
    std::wstring commandLine = Quoted(WidenUtf8(CliPath()));
    for (const std::string& arg : args)
        commandLine += L" " + Quoted(WidenUtf8(arg));
    PROCESS_INFORMATION process{};
    const std::wstring directory = WidenUtf8(cwd);
    DWORD error = 0;
    // Under wine a file the previous program wrote is now and then still held for a moment after it
    // ended; a few tries get past that.
    for (int attempt = 0; attempt < 10; ++attempt) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = Inheritable(in, GENERIC_READ, OPEN_EXISTING);
        startup.hStdOutput = Inheritable(out, GENERIC_WRITE, CREATE_ALWAYS);
        startup.hStdError = Inheritable(err, GENERIC_WRITE, CREATE_ALWAYS);
        bool started = false;
        if (startup.hStdInput != INVALID_HANDLE_VALUE && startup.hStdOutput != INVALID_HANDLE_VALUE &&
            startup.hStdError != INVALID_HANDLE_VALUE)
            started = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr,
                                       cwd.empty() ? nullptr : directory.c_str(), &startup, &process);
        error = ::GetLastError();
        for (HANDLE h : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
            if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
        if (started) {
            ::CloseHandle(process.hThread);
            return process.hProcess;
        }
        ::Sleep(100);
    }
    ADD_FAILURE() << "cannot start " << CliPath() << ": error " << error;
    return nullptr;
}

inline Outcome Finish(const TempDir& io, Process process)
{
    Outcome o;
    DWORD code = 0;
    if (process != nullptr && ::WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 &&
        ::GetExitCodeProcess(process, &code))
        o.status = static_cast<int>(code);
    if (process != nullptr) ::CloseHandle(process);
    // Text written on Windows ends its lines with CR LF.
    const auto lines = [](std::string text) {
        for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
            text.erase(at, 1);
        return text;
    };
    o.out = lines(ReadText(io / "stdout"));
    o.err = lines(ReadText(io / "stderr"));
    return o;
}
#else
using Process = pid_t; // the started program's process id

// Starts kelvane-cli with `args`; standard input from `input` (empty: /dev/null), output and errors
// into files under `io`. The child has no controlling terminal, so it can never ask for a password.
// `fileSizeLimit` (bytes, when not negative) is the largest file the program may write, as a full
// disk or a quota would have it. `asOtherUser` runs it as a user whom permission bits keep out (see
// OtherUser.h); it ends with status 126 when root's privileges could not be given up.
inline Process Start(const TempDir& io, const std::vector<std::string>& args, const std::string& input,
                     const std::string& cwd = "", long long fileSizeLimit = -1, bool asOtherUser = false)
{
    const std::string in = io / "stdin", out = io / "stdout", err = io / "stderr";
    WriteText(in, input);
    std::vector<std::string> all{KELVANE_CLI_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(127);
        if (fileSizeLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(127);
        }
        const int i = ::open(in.c_str(), O_RDONLY);
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (i < 0 || o < 0 || e < 0 || ::dup2(i, 0) < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(127);
        if (asOtherUser && !otheruser::DropPrivileges()) ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

inline Outcome Finish(const TempDir& io, Process pid)
{
    Outcome o;
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid) {
        if (WIFEXITED(status)) o.status = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) o.status = -WTERMSIG(status);
    }
    o.out = ReadText(io / "stdout");
    o.err = ReadText(io / "stderr");
    return o;
}
#endif

class Cli : public ::testing::Test
{
protected:
    Outcome Run(const std::vector<std::string>& args, const std::string& input = "", const std::string& cwd = "")
    {
        return Finish(io, Start(io, args, input, cwd));
    }
    // A password file outside the working directory, so listings show only the user's files.
    std::string PasswordFile(const std::string& password)
    {
        const std::string path = io / ("pw" + std::to_string(++passwordFiles));
        WriteText(path, password + "\n");
        return path;
    }
    // A container made by the engine.
    void MakeContainer(const std::string& plainPath, const Bytes& plain, int method, const std::string& password)
    {
        WriteBytes(plainPath, plain);
        TKV_Pwd pwd;
        pwd.SetPassword(password);
        ASSERT_EQ(pwd.EncryptFile(plainPath, method), 0);
        std::filesystem::remove(plainPath);
    }

    TempDir work{"cli-work"};
    TempDir io{"cli-io"};
    int passwordFiles = 0;
};

#if !defined(_WIN32)
// Polls until the running program has read `bytes` of `path` (its open descriptor's offset), so a
// signal lands in the middle of the work. Returns false if the program ended first.
inline bool WaitUntilReading(pid_t pid, const std::string& path, long long bytes)
{
    const std::string real = std::filesystem::canonical(path).string();
    for (int attempt = 0; attempt < 20000; ++attempt) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) != 0) return false;
        const std::string fdDir = "/proc/" + std::to_string(pid) + "/fd";
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(fdDir, ec)) {
            std::error_code linkError;
            if (std::filesystem::read_symlink(entry.path(), linkError).string() != real) continue;
            std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + entry.path().filename().string());
            std::string key;
            long long pos = 0;
            while (info >> key)
                if (key == "pos:" && info >> pos && pos >= bytes) return true;
        }
        ::usleep(1000);
    }
    return false;
}
#endif

// With a password database and its master password in a file.
class CliKeyfile : public Cli
{
protected:
    std::string master = PasswordFile("master-of-db");
    std::string db = io / "passwords.key";

    // Encrypts `path` under `password`, storing the password in the database.
    int EncryptStoring(const std::string& path, const std::string& password, bool keep = false)
    {
        std::vector<std::string> args = {
            "encrypt", "--password-file", PasswordFile(password), "--keyfile", db, "--master-password-file", master};
        if (keep) args.push_back("--keep");
        args.push_back(path);
        return Run(args).status;
    }
};

} // namespace clitest
