// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CryptRun.h"

#include "cli/CliMessages.h"
#include "cli/CliPasswords.h"
#include "cli/ParallelRun.h"
#include "cli/Terminal.h"
#include "engine/ResultCodes.h"
#include "engine/fs/FileSystem.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <strings.h>

bool EndsWithCry(const std::string& name)
{
    return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".cry") == 0;
}

bool IsDirectory(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_directory(PathFromUtf8(path), error);
}

bool Count(Tally& tally, FileOutcome outcome, long long size)
{
    if (outcome == FileOutcome::Done) {
        ++tally.done;
        tally.bytes += size;
    } else {
        // A container whose source stayed (or whose password was not stored) is not what was asked for.
        ++tally.failed;
    }
    return outcome != FileOutcome::EndRun;
}

void PrintSummary(const Tally& tally, bool encrypting, double seconds, bool quiet)
{
    if (quiet) return;
    std::printf("%lld file%s %s, %lld failed, %lld skipped, %lld bytes, %.2f s", tally.done, tally.done == 1 ? "" : "s",
                encrypting ? "encrypted" : "decrypted", tally.failed, tally.skipped, tally.bytes, seconds);
    if (tally.unreadable > 0)
        std::printf(", %lld director%s not read", tally.unreadable, tally.unreadable == 1 ? "y" : "ies");
    std::printf("\n");
}

CryptRun::CryptRun(const Options& options)
    : options_(options), ui_(options.masterPasswordFile, &StopFlag()), table_(ui_), cryptor_(engine_, table_, *this)
{
    engine_.Abort = &StopFlag();
    // Without --force the target must be free when a file's turn comes; a file that appears there
    // meanwhile is kept.
    cryptor_.Overwrite = options.force ? OverwritePolicy::Replace : OverwritePolicy::Refuse;
    cryptor_.KeepSource = options.keep;
}

CryptRun::~CryptRun()
{
    engine_.ClearPassword();
}

void CryptRun::UsePassword(const std::optional<SecretText>& password)
{
    worker_ = true;
    if (password) {
        engine_.SetPassword(password->str());
        engine_.Entered = true;
    } else {
        askedInVain_ = true;
    }
}

bool CryptRun::Start()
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

FileOutcome CryptRun::Encrypt(const std::string& path)
{
    return Counted(path, &CryptRun::EncryptOne);
}

FileOutcome CryptRun::Decrypt(const std::string& path)
{
    return Counted(path, &CryptRun::DecryptOne);
}

FileOutcome CryptRun::Counted(const std::string& path, FileOutcome (CryptRun::*work)(const std::string&))
{
    const long long size = runProgress_ != nullptr ? std::max(0LL, GetFileSize(path)) : 0;
    counted_ = 0;
    const FileOutcome outcome = (this->*work)(path);
    if (runProgress_ != nullptr) {
        // A file that failed or was passed over counts as gone through, so the line reaches its end.
        runProgress_->Add(std::max(0LL, size - counted_));
        runProgress_->FileDone();
        if (drawsProgress_) runProgress_->Draw();
    }
    return outcome;
}

FileOutcome CryptRun::EncryptOne(const std::string& path)
{
    FileJob job;
    job.Name = path;
    job.Source = path;
    job.Target = path + ".cry";
    job.Encrypting = true;
    job.Method = options_.method;
    return cryptor_.Process(job).Outcome;
}

FileOutcome CryptRun::DecryptOne(const std::string& path)
{
    if (!EndsWithCry(path)) {
        Complain(path + ": the name does not end in .cry");
        return FileOutcome::NotDone;
    }
    FileJob job;
    job.Name = path;
    job.Source = path;
    job.Target = path.substr(0, path.size() - 4);
    job.Encrypting = false;
    return cryptor_.Process(job).Outcome;
}

// Asks for the file password the first time one is needed.
PasswordStep CryptRun::ObtainPassword(const FileJob& job)
{
    if (engine_.Entered) return PasswordStep::Ready;
    if (askedInVain_) return PasswordStep::Skip;
    if (runProgress_ != nullptr) runProgress_->Clear();
    auto password = ::ObtainPassword(options_, job.Encrypting);
    if (!password) {
        askedInVain_ = true;
        return PasswordStep::Skip;
    }
    engine_.SetPassword(password->str());
    engine_.Entered = true;
    return PasswordStep::Ready;
}

void CryptRun::PasswordNotStorable(const FileJob& job)
{
    Complain("the password database cannot take the password of " + job.Name + "; it was not encrypted");
}

void CryptRun::PasswordNotStored(const FileJob& job)
{
    // Without its password in the database the user may not be able to open the container later.
    Complain("the password of " + job.Name + " was not stored; " + job.Name + " was kept");
}

void CryptRun::StoredPasswordRefused(const FileJob& job)
{
    Complain("the password stored for " + job.Target + " does not open " + job.Source + "; trying the file password");
}

void CryptRun::StoredPasswordKept(const FileJob& job)
{
    Complain("the password of " + job.Target + " stays in the database");
}

void CryptRun::TargetRefused(const FileJob& job)
{
    Complain(job.Target + " already exists; use --force to overwrite it");
}

void CryptRun::WorkStarting(const FileJob& job)
{
    target_ = job.Target;
    if (runProgress_ != nullptr) {
        engine_.ProcessMessages = [this] {
            const long long now = 8LL * engine_.BlocksDone;
            runProgress_->Add(now - counted_);
            counted_ = now;
            if (drawsProgress_) runProgress_->Draw();
        };
        return;
    }
    if (worker_) return;
    progress_.Start(job.Source, GetFileSize(job.Source), ProgressAllowed(options_.progress, options_.quiet));
    engine_.ProcessMessages = [this] { progress_.Update(engine_.BlocksDone, engine_.BlocksTotal); };
}

void CryptRun::WorkEnded(const FileJob&, int)
{
    engine_.ProcessMessages = nullptr;
    progress_.Finish();
}

void CryptRun::RemovalEnded(const std::string& path, int result)
{
    // The encryption succeeded; the note only tells where the plain data still is.
    if (result == kResultRemovedNotWiped) Note(EngineErrorMessage(result, path));
}

void CryptRun::SourceNotRemoved(const FileJob& job, const std::string& reason)
{
    if (job.Encrypting)
        Complain(job.Source + " was encrypted into " + job.Target + ", but wiping it failed; it is still there");
    else
        Complain(job.Source + " was decrypted into " + job.Target + ", but deleting it failed: " + reason);
}

void CryptRun::Finished(const FileJob& job, bool sourceKept)
{
    Tell(std::string(job.Encrypting ? "encrypted " : "decrypted ") + job.Source + " into " + job.Target +
         (sourceKept ? "; " + job.Source + " kept" : ""));
}

void CryptRun::SourceMissing(const FileJob& job)
{
    Complain(CannotOpen(job.Name));
}

void CryptRun::EngineError(int code, const std::string& subject)
{
    Complain(FileProblem(code, subject, target_));
}

namespace {

// Lists the whole run first, as the walk would meet it; each directory is still listed before any of
// its files is worked on.
class PlanWalk : public WalkVisitor
{
public:
    PlanWalk(bool encrypting, std::vector<PlanItem>& items) : encrypting_(encrypting), items_(items) {}

    WalkStep Visit(const WalkDirectory& directory) override
    {
        for (const std::string& name : directory.Files) {
            PlanItem item;
            item.path = JoinPath(directory.Path, name);
            // A container is not encrypted again; a plain file has nothing to decrypt.
            if (EndsWithCry(name) == encrypting_) {
                item.count = PlanItem::Count::Skipped;
            } else {
                item.work = true;
                item.size = std::max(0LL, GetFileSize(item.path));
            }
            items_.push_back(std::move(item));
        }
        return WalkStep::Continue;
    }
    bool Stopped() override { return StopFlag().load(); }
    void Unreadable(const std::string& path, const std::string& reason) override
    {
        Note(path + ": cannot read the directory: " + reason, PlanItem::Count::Unreadable);
    }
    void LinkNotFollowed(const std::string& path) override
    {
        Note(path + ": a link to a directory (or a directory met again), not followed", PlanItem::Count::Skipped);
    }
    void Note(const std::string& text, PlanItem::Count count)
    {
        PlanItem item;
        item.note = text;
        item.count = count;
        items_.push_back(std::move(item));
    }

private:
    bool encrypting_;
    std::vector<PlanItem>& items_;
};

// The files of a directory tree, walked as the window's Encrypt All and Decrypt All walk it.
class TreeRun : public WalkVisitor
{
public:
    TreeRun(CryptRun& run, bool encrypting, Tally& tally) : run_(run), encrypting_(encrypting), tally_(tally) {}

    bool Ended() const { return ended_; }

    WalkStep Visit(const WalkDirectory& directory) override
    {
        for (const std::string& name : directory.Files) {
            if (StopFlag().load()) return Stop(JoinPath(directory.Path, name));
            if (EndsWithCry(name) == encrypting_) {
                ++tally_.skipped;
                continue;
            }
            const std::string path = JoinPath(directory.Path, name);
            const long long size = GetFileSize(path);
            if (!Count(tally_, encrypting_ ? run_.Encrypt(path) : run_.Decrypt(path), size)) {
                ended_ = true;
                return WalkStep::Stop;
            }
        }
        return WalkStep::Continue;
    }

    bool Stopped() override { return StopFlag().load() && Stop("the next directory") == WalkStep::Stop; }

    void Unreadable(const std::string& path, const std::string& reason) override
    {
        Complain(path + ": cannot read the directory: " + reason);
        ++tally_.unreadable;
    }

    void LinkNotFollowed(const std::string& path) override
    {
        Complain(path + ": a link to a directory (or a directory met again), not followed");
        ++tally_.skipped;
    }

private:
    WalkStep Stop(const std::string& where)
    {
        if (!ended_) Complain("stopped; " + where + " and what follows it were not processed");
        ended_ = true;
        return WalkStep::Stop;
    }

    CryptRun& run_;
    bool encrypting_;
    Tally& tally_;
    bool ended_ = false;
};

void ClearProgress(void* progress)
{
    static_cast<RunProgress*>(progress)->Clear();
}

} // namespace

std::vector<PlanItem> PlanRun(const Options& options, bool encrypting)
{
    std::vector<PlanItem> items;
    PlanWalk plan(encrypting, items);
    for (const std::string& path : options.files) {
        if (!IsDirectory(path)) {
            PlanItem item;
            item.work = true;
            item.path = path;
            item.size = std::max(0LL, GetFileSize(path));
            items.push_back(std::move(item));
        } else if (!options.recursive) {
            plan.Note(path + " is a directory; use --recursive to process the files in it", PlanItem::Count::Failed);
        } else {
            WalkDirectories(path, true, plan);
        }
    }
    return items;
}

int RunCrypt(const Options& options)
{
    const bool encrypting = options.command == "encrypt";
    const auto started = std::chrono::steady_clock::now();
    const bool several = options.recursive || options.files.size() > 1;
    // The database is read and written one file at a time.
    if (options.jobs > 1 && several && !options.keyfile) return RunCryptParallel(options, started);

    CryptRun run(options);
    if (!run.Start()) return kExitFailed;

    // A single file keeps its own progress line; a run of several draws one line for the whole run,
    // which needs its totals first.
    RunProgress progress;
    if (several && ProgressAllowed(options.progress, options.quiet)) {
        long long files = 0;
        long long bytes = 0;
        for (const PlanItem& item : PlanRun(options, encrypting)) {
            files += item.work ? 1 : 0;
            bytes += item.work ? item.size : 0;
        }
        progress.Start(files, bytes, true);
        run.CountInto(&progress, true);
        SetBeforeLine(ClearProgress, &progress);
    }

    Tally tally;
    bool ended = false;
    for (std::size_t i = 0; i < options.files.size() && !ended; ++i) {
        const std::string& path = options.files[i];
        if (StopFlag().load()) {
            Complain("stopped; " + path + " and the files after it were not processed");
            ++tally.failed;
            break;
        }
        if (IsDirectory(path)) {
            if (!options.recursive) {
                Complain(path + " is a directory; use --recursive to process the files in it");
                ++tally.failed;
                continue;
            }
            TreeRun tree(run, encrypting, tally);
            WalkDirectories(path, true, tree);
            ended = tree.Ended();
        } else {
            const long long size = GetFileSize(path);
            ended = !Count(tally, encrypting ? run.Encrypt(path) : run.Decrypt(path), size);
        }
        if (ended && i + 1 < options.files.size() && !StopFlag().load())
            Complain(options.files[i + 1] + " and the files after it were not processed");
    }
    progress.Finish();
    SetBeforeLine(nullptr, nullptr);
    if (options.recursive) {
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
        PrintSummary(tally, encrypting, elapsed.count(), options.quiet);
    }
    return tally.failed > 0 || tally.unreadable > 0 || StopFlag().load() ? kExitFailed : kExitOk;
}
