// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CheckRun.h"

#include "cli/CliMessages.h"
#include "cli/CliPasswordUi.h"
#include "cli/CliPasswords.h"
#include "cli/CryptRun.h"
#include "cli/Progress.h"
#include "cli/Terminal.h"
#include "engine/ResultCodes.h"
#include "engine/container/Container.h"
#include "engine/container/TKV_Pwd.h"
#include "engine/fs/FileSystem.h"
#include "filecrypt/FileCryptor.h"
#include "passwords/TKV_PwdTable.h"

#include <cstdio>
#include <optional>

namespace {

// One run of verify or rekey: the old password asked at most once (or each file's stored one with
// --keyfile), for rekey the new one too; FileCryptor checks or rekeys each container.
class CheckRun : private IFileCryptUi
{
public:
    explicit CheckRun(const Options& options)
        : options_(options), ui_(options.masterPasswordFile, &StopFlag()), table_(ui_), cryptor_(engine_, table_, *this)
    {
        engine_.Abort = &StopFlag();
    }
    ~CheckRun() override { engine_.ClearPassword(); }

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

    // Works on one container and prints its line; false when the run is to end.
    bool Check(const std::string& path, bool& failed)
    {
        const bool rekey = options_.command == "rekey";
        FileResult result;
        if (!EndsWithCry(path)) {
            Complain(path + ": the name does not end in .cry");
        } else {
            FileJob job;
            job.Name = path;
            job.Source = path;
            job.Target = path.substr(0, path.size() - 4);
            job.Encrypting = false;
            job.Kind = rekey ? FileJob::Check::Rekey : FileJob::Check::Verify;
            result = rekey ? cryptor_.Rekey(job) : cryptor_.Verify(job);
        }
        const bool ran = result.EngineResult != kResultOk || result.Outcome != FileOutcome::NotDone;
        std::string state = rekey ? "unchanged" : "not verified";
        if (result.Outcome == FileOutcome::Done || result.Outcome == FileOutcome::DoneSourceKept) {
            state = rekey ? std::string("new password, ") + MethodName(newMethod_) : "intact";
        } else if (ran && !rekey) {
            switch (result.EngineResult) {
            case kResultWrongPassword:
                state = "wrong password";
                break;
            case kResultDamaged:
                state = "damaged";
                break;
            case kResultTruncated:
                state = "truncated";
                break;
            default:
                break;
            }
        }
        std::printf("%s: %s\n", path.c_str(), state.c_str());
        std::fflush(stdout);
        if (result.Outcome != FileOutcome::Done) failed = true;
        return result.Outcome != FileOutcome::EndRun;
    }

private:
    PasswordStep ObtainPassword(const FileJob&) override
    {
        if (engine_.Entered) return PasswordStep::Ready;
        if (askedInVain_) return PasswordStep::Skip;
        const bool rekey = options_.command == "rekey";
        auto password = ReadPassword(options_.passwordFile, PasswordLimits::ForDecryption(), -1,
                                     rekey ? "the old password" : "the password", false);
        if (!password) {
            askedInVain_ = true;
            return PasswordStep::Skip;
        }
        engine_.SetPassword(password->str());
        engine_.Entered = true;
        return PasswordStep::Ready;
    }

    PasswordStep ObtainNewPassword(FileJob& job, TKV_Pwd& fresh) override
    {
        // Without --method each container keeps its own, and the password must suit it.
        job.Method = options_.methodGiven ? options_.method : ReadContainerInfo(job.Source).method;
        if (job.Method < 0) {
            Complain(EngineErrorMessage(kResultNotEncrypted, job.Name, false));
            return PasswordStep::Skip;
        }
        if (!newPassword_) {
            if (newAskedInVain_) return PasswordStep::Skip;
            // Asked once for the run, under the rule of the method asked for (the widest without one).
            const int method = options_.methodGiven ? options_.method : -1;
            newPassword_ = ReadPassword(options_.newPasswordFile, PasswordLimits::ForEncryption(method), method,
                                        "the new password", true);
            if (!newPassword_) {
                newAskedInVain_ = true;
                return PasswordStep::Skip;
            }
        }
        const std::string problem =
            PasswordProblem(PasswordLimits::ForEncryption(job.Method), newPassword_->str(), job.Method);
        if (!problem.empty()) {
            Complain(job.Name + " (" + MethodName(job.Method) + "): " + problem);
            return PasswordStep::Skip;
        }
        fresh.SetPassword(newPassword_->str());
        newMethod_ = job.Method;
        return PasswordStep::Ready;
    }

    bool StorePasswordWanted() override { return options_.keyfile.has_value(); }

    void PasswordNotStorable(const FileJob& job) override
    {
        Complain("the password database cannot take the new password of " + job.Name + "; it was left as it was");
    }
    void PasswordNotStored(const FileJob&) override {}
    void NewPasswordNotStored(const FileJob& job) override
    {
        Complain(job.Name + " has its new password, but the database could not take it: it still holds the old one");
    }
    void StoredPasswordRefused(const FileJob& job) override
    {
        Complain("the password stored for " + job.Target + " does not open " + job.Source +
                 "; trying the file password");
    }

    bool MayOverwrite(const FileJob&) override { return false; }
    void TargetRefused(const FileJob&) override {}

    void WorkStarting(const FileJob& job) override
    {
        progress_.Start(job.Source, GetFileSize(job.Source), ProgressAllowed(options_.progress, options_.quiet));
        engine_.ProcessMessages = [this] { progress_.Update(engine_.BlocksDone, engine_.BlocksTotal); };
    }
    void WorkEnded(const FileJob&, int) override
    {
        engine_.ProcessMessages = nullptr;
        progress_.Finish();
    }

    void CheckEnded(const FileJob& job, int code) override
    {
        if (code != kResultOk) Complain(FileProblem(code, job.Name, job.Source));
    }

    void SourceNotRemoved(const FileJob&, const std::string&) override {}
    void SourceMissing(const FileJob& job) override { Complain(CannotOpen(job.Name)); }
    void EngineError(int code, const std::string& subject) override { Complain(FileProblem(code, subject, subject)); }

    const Options& options_;
    TKV_Pwd engine_;
    CliPasswordUi ui_;
    TKV_PwdTable table_;
    FileCryptor cryptor_;
    ProgressLine progress_;
    std::optional<SecretText> newPassword_;
    int newMethod_ = kMethodIdea;
    bool askedInVain_ = false;
    bool newAskedInVain_ = false;
};

} // namespace

int RunChecks(const Options& options)
{
    CheckRun run(options);
    if (!run.Start()) return kExitFailed;
    bool failed = false;
    for (std::size_t i = 0; i < options.files.size(); ++i) {
        const std::string& path = options.files[i];
        if (StopFlag().load()) {
            Complain("stopped; " + path + " and the files after it were not processed");
            return kExitFailed;
        }
        if (IsDirectory(path)) {
            Complain(path + " is a directory; name its .cry files");
            failed = true;
            continue;
        }
        if (!run.Check(path, failed)) {
            if (i + 1 < options.files.size())
                Complain(options.files[i + 1] + " and the files after it were not processed");
            return kExitFailed;
        }
    }
    return failed || StopFlag().load() ? kExitFailed : kExitOk;
}
