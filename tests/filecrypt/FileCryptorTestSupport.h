// SPDX-License-Identifier: GPL-3.0-or-later
// What the tests of FileCryptor share: the user as a script that writes down every call, and a
// fixture with a scratch folder, a password database and the engine object.
#pragma once

#include "filecrypt/FileCryptor.h"

#include "tests/passwords/PwdTestSupport.h"

#include "engine/ResultCodes.h"
#include "engine/container/Keys.h"
#include "engine/container/TKV_Pwd.h"
#include "engine/fs/FileSystem.h"
#include "passwords/TKV_PwdTable.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace cryptortest {

using pwtest::Bytes;
using pwtest::ReadBytes;
using pwtest::TempDir;
using pwtest::WriteBytes;

// The user as a script: each password prompt takes the next answer; every call is written down.
class RecordingUi : public IFileCryptUi
{
public:
    explicit RecordingUi(TKV_Pwd& engine) : engine_(engine) {}

    // A password the prompt gives, or Skip / CancelAll when `password` is empty.
    void Answer(const std::string& password, PasswordStep step = PasswordStep::Ready)
    {
        answers_.push_back({password, step});
    }
    bool StoreWanted = false;
    bool Overwrite = false;
    std::vector<std::string> Log;

    PasswordStep ObtainPassword(const FileJob&) override
    {
        Log.push_back("prompt");
        if (answers_.empty()) {
            ADD_FAILURE() << "unexpected password prompt";
            return PasswordStep::Skip;
        }
        const auto answer = answers_.front();
        answers_.pop_front();
        if (answer.step == PasswordStep::Ready) engine_.SetPassword(answer.password);
        return answer.step;
    }
    void PasswordSettled(const FileJob&) override { Log.push_back("settled"); }
    bool StorePasswordWanted() override { return StoreWanted; }
    void PasswordNotStorable(const FileJob&) override { Log.push_back("not storable"); }
    void PasswordNotStored(const FileJob&) override { Log.push_back("not stored"); }
    void StoredPasswordRefused(const FileJob&) override { Log.push_back("stored refused"); }
    void StoredPasswordKept(const FileJob&) override { Log.push_back("stored kept"); }
    bool MayOverwrite(const FileJob&) override
    {
        Log.push_back("overwrite?");
        return Overwrite;
    }
    void TargetRefused(const FileJob&) override { Log.push_back("target refused"); }
    void WorkEnded(const FileJob&, int code) override
    {
        Log.push_back("work " + std::to_string(code));
        if (OnWorkEnded) OnWorkEnded();
    }
    void RemovalEnded(const std::string&, int result) override { Log.push_back("removal " + std::to_string(result)); }
    // Moments a test may change the disk at (not written down).
    std::function<void()> OnWorkEnded;
    std::function<void()> OnTargetInPlace;
    std::function<void()> OnRemoving;
    void TargetInPlace(const FileJob&, bool) override
    {
        if (OnTargetInPlace) OnTargetInPlace();
    }
    void Removing(const std::string&, bool) override
    {
        if (OnRemoving) OnRemoving();
    }
    void SourceNotRemoved(const FileJob&, const std::string&) override { Log.push_back("source not removed"); }
    void Finished(const FileJob&, bool kept) override { Log.push_back(kept ? "finished, kept" : "finished"); }
    void SourceMissing(const FileJob&) override { Log.push_back("missing"); }
    void EngineError(int code, const std::string&) override { Log.push_back("error " + std::to_string(code)); }

private:
    struct Scripted
    {
        std::string password;
        PasswordStep step;
    };
    TKV_Pwd& engine_;
    std::deque<Scripted> answers_;
};

class FileCryptorTest : public ::testing::Test
{
protected:
    FileCryptorTest()
    {
        table.Master.Dir = dir.Path("xwords.001");
        table.Master.Store = true;
    }

    FileJob Job(const std::string& name, bool encrypting) const
    {
        FileJob job;
        job.Name = name;
        job.Encrypting = encrypting;
        job.Method = kMethodIdea;
        job.Source = dir.Path(encrypting ? name : name + ".cry");
        job.Target = dir.Path(encrypting ? name + ".cry" : name);
        return job;
    }

    // A container of `plain` under `password`, and the plain file gone.
    void MakeContainer(const std::string& name, const Bytes& plain, const std::string& password)
    {
        WriteBytes(dir.Path(name), plain);
        TKV_Pwd maker;
        maker.SetPassword(password);
        ASSERT_EQ(maker.EncryptFile(dir.Path(name), kMethodIdea), kResultOk);
        ASSERT_EQ(::unlink(dir.Path(name).c_str()), 0);
    }

    // Stores `password` as the one for plain file `name`, the master password entered first.
    void StorePassword(const std::string& name, const std::string& password)
    {
        TKV_Pwd holder;
        holder.SetPassword(password);
        // Under the name the cryptor stores and looks up (on Windows with its own separators).
        ASSERT_TRUE(table.RememberPassword(DatabaseName(dir.Path(name)), holder));
    }

    bool Stored(const std::string& name)
    {
        TKV_Pwd probe;
        return static_cast<bool>(table.TakePassword(DatabaseName(dir.Path(name)), probe));
    }

    TempDir dir;
    pwtest::ScriptedUi passwordUi;
    TKV_PwdTable table{passwordUi};
    TKV_Pwd engine;
    RecordingUi ui{engine};
    FileCryptor cryptor{engine, table, ui};
    const Bytes plain = Bytes(5000, 0x5A);
};

} // namespace cryptortest
