// SPDX-License-Identifier: GPL-3.0-or-later
// encrypt and decrypt over named files and trees, each file beside itself: the run's password, the
// password database, and what FileCryptor does with each file, told on standard error.
#pragma once

#include "cli/CliArguments.h"
#include "cli/CliPasswordUi.h"
#include "cli/PasswordInput.h"
#include "cli/Progress.h"
#include "engine/container/TKV_Pwd.h"
#include "filecrypt/FileCryptor.h"
#include "passwords/TKV_PwdTable.h"

#include "filecrypt/DirectoryWalk.h"

#include <optional>
#include <string>
#include <vector>

bool EndsWithCry(const std::string& name);
bool IsDirectory(const std::string& path);

// What a run of several files did, for its summary.
struct Tally
{
    long long done = 0;
    long long failed = 0;
    long long skipped = 0;
    long long bytes = 0;
    long long unreadable = 0;
};
// Counts one file's outcome; false when the run is to end.
bool Count(Tally& tally, FileOutcome outcome, long long size);
// The summary line on standard output (not with -q); `seconds` since the run began.
void PrintSummary(const Tally& tally, bool encrypting, double seconds, bool quiet);

// One run of encrypt or decrypt: the engine object, the file password asked at most once, and the
// password database when --keyfile is given. What happens to each file is FileCryptor's; this class
// answers its questions on the terminal and standard error.
class CryptRun : private IFileCryptUi
{
public:
    explicit CryptRun(const Options& options);
    ~CryptRun() override;

    // A worker of a parallel run: the run's password, given before any file.
    void UsePassword(const std::optional<SecretText>& password);
    // Counts into the run's progress line; `draw`: this thread draws it too (a serial run).
    void CountInto(RunProgress* progress, bool draw)
    {
        runProgress_ = progress;
        drawsProgress_ = draw;
    }

    // Opens the database first when there is one; false ends the run before any file.
    bool Start();

    FileOutcome Encrypt(const std::string& path);
    FileOutcome Decrypt(const std::string& path);

private:
    FileOutcome Counted(const std::string& path, FileOutcome (CryptRun::*work)(const std::string&));
    FileOutcome EncryptOne(const std::string& path);
    FileOutcome DecryptOne(const std::string& path);

    PasswordStep ObtainPassword(const FileJob& job) override;
    bool StorePasswordWanted() override { return options_.keyfile.has_value(); }
    void PasswordNotStorable(const FileJob& job) override;
    void PasswordNotStored(const FileJob& job) override;
    void StoredPasswordRefused(const FileJob& job) override;
    void StoredPasswordKept(const FileJob& job) override;
    bool MayOverwrite(const FileJob&) override { return false; }
    void TargetRefused(const FileJob& job) override;
    void WorkStarting(const FileJob& job) override;
    void WorkEnded(const FileJob&, int) override;
    void RemovalEnded(const std::string& path, int result) override;
    void SourceNotRemoved(const FileJob& job, const std::string& reason) override;
    void Finished(const FileJob& job, bool sourceKept) override;
    void SourceMissing(const FileJob& job) override;
    void EngineError(int code, const std::string& subject) override;

    const Options& options_;
    TKV_Pwd engine_;
    CliPasswordUi ui_;
    TKV_PwdTable table_;
    FileCryptor cryptor_;
    ProgressLine progress_;
    RunProgress* runProgress_ = nullptr;
    bool drawsProgress_ = false;
    long long counted_ = 0; // bytes of the file in hand already counted into runProgress_
    std::string target_;    // of the file in hand, for its messages
    bool askedInVain_ = false;
    bool worker_ = false;
};

// One step of a run over several files, in the order a serial run takes it: a file to work on, or a
// note of the walk (a link not followed, a directory not read, a file passed over) counted as a serial
// run counts it.
struct PlanItem
{
    enum class Count
    {
        None,
        Skipped,
        Failed,
        Unreadable
    };
    bool work = false;
    std::string path;
    std::string note;
    Count count = Count::None;
    long long size = 0;
    // Filled in by the worker that took the file.
    FileOutcome outcome = FileOutcome::NotDone;
    std::string messages;
    bool started = false;
    bool finished = false;
};

// The whole run listed first, as the walk would meet it.
std::vector<PlanItem> PlanRun(const Options& options, bool encrypting);

// encrypt or decrypt of named files and trees, each file beside itself.
int RunCrypt(const Options& options);
