// SPDX-License-Identifier: GPL-3.0-or-later
// A database that is there but cannot be opened or read is never taken for one not made yet: every
// operation refuses with the database error and the system's reason, and nothing in its folder is
// touched (no new database over it, no lock file beside it). Only "no such file" starts a new one.
#include "engine/fs/TestSeams.h"
#include "tests/passwords/PwdTestSupport.h"

#include "tests/common/DeepFolder.h"
#include "tests/common/OtherUser.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

#if !defined(_WIN32)
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace pwtest;

namespace {

constexpr char kMaster[] = "Kelvane-Master";

// The user at the master password dialog: submits the master password once and, when the dialog
// stays open, goes on without the database ("Do not use now"). Notes every database error shown.
class RecordingUi : public IPasswordUi
{
public:
    MasterPasswordAnswer ShowMasterPasswordDialog(TKV_PwdTable& table) override
    {
        return TKV_PwdTable::SubmitKeepsDialogOpen(table.SubmitMasterPassword(kMaster))
                   ? MasterPasswordAnswer::NotNow
                   : MasterPasswordAnswer::Submitted;
    }
    void ShowDatabaseError(const std::string& detail) override { Shown.push_back(detail); }

    std::vector<std::string> Shown;
};

// Every operation that reads the database, each on a table of its own with the database at `db`,
// as "<operation>: <what it did>", followed by " | shown <detail>" for each database error shown.
std::string EveryOperation(const std::string& db, long long failReadAfter)
{
    std::string report;
    TKV_Pwd file;
    file.SetPassword("file-pass");
    const auto run = [&](const char* operation, bool entered, const std::function<std::string(TKV_PwdTable&)>& body) {
        RecordingUi ui;
        TKV_PwdTable table(ui);
        table.Master.Dir = db;
        table.Master.Store = true;
        testseams::FaultsOf(table.Master).failReadAfter = failReadAfter;
        if (entered) {
            table.Master.SetPassword(kMaster);
            table.Master.Entered = true;
        }
        report += std::string(operation) + ": " + body(table);
        for (const std::string& detail : ui.Shown)
            report += " | shown " + detail;
        report += "\n";
    };
    const auto code = [](int result, const TKV_PwdTable& table) {
        std::string text = std::to_string(result);
        if (result != kResultOk) text.append(" ").append(table.FailureDetail());
        return text;
    };
    run("prompt", false, [](TKV_PwdTable& t) { return t.PromptForMasterPassword() ? "entered" : "not entered"; });
    run("prepare", true,
        [](TKV_PwdTable& t) { return t.PrepareToStore() == StoreReadiness::Ready ? "ready" : "refused"; });
    run("store", true, [&](TKV_PwdTable& t) { return t.StorePassword("/srv/new.txt", file) ? "stored" : "refused"; });
    run("recall", true, [&](TKV_PwdTable& t) { return t.RecallPassword("/srv/a.txt", file) ? "recalled" : "none"; });
    run("list", true, [&](TKV_PwdTable& t) {
        std::vector<StoredName> names;
        return code(t.ListStoredNames(names), t);
    });
    run("remove", true, [&](TKV_PwdTable& t) {
        NameRemoval removal;
        return code(t.RemoveStoredNames({"/srv/a.txt"}, removal), t);
    });
    run("prune", true, [&](TKV_PwdTable& t) {
        NameRemoval removal;
        return code(t.PruneStoredNames(removal), t);
    });
    return report;
}

// What every operation must do with a database it cannot read: refuse, and say where and why.
std::string EveryOperationRefused(const std::string& detail)
{
    const std::string shown = " | shown " + detail + "\n";
    const std::string failed = std::to_string(kResultReadFailed) + " " + detail + "\n";
    return "prompt: not entered" + shown + "prepare: refused" + shown + "store: refused" + shown + "recall: none" +
           shown + "list: " + failed + "remove: " + failed + "prune: " + failed;
}

#if !defined(_WIN32)
// Everything in the folder open as `folder`: each name with what it is, a file's bytes, a link's
// target.
std::map<std::string, std::string> Snapshot(int folder)
{
    std::map<std::string, std::string> entries;
    const int listingFd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = listingFd < 0 ? nullptr : ::fdopendir(listingFd);
    if (listing == nullptr) return entries;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st
        {
        };
        std::string what = "?";
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            what = "mode " + std::to_string(st.st_mode & 07777) + " ";
            if (S_ISLNK(st.st_mode)) {
                char target[4096];
                const ssize_t n = ::readlinkat(folder, name.c_str(), target, sizeof target);
                what += "link " + std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0);
            } else if (S_ISDIR(st.st_mode)) {
                what += "folder";
            } else {
                what += "file ";
                const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC);
                char buffer[4096];
                for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
                    what.append(buffer, static_cast<std::size_t>(n));
                if (fd >= 0) ::close(fd);
            }
        }
        entries[name] = what;
    }
    ::closedir(listing);
    return entries;
}
#endif

enum class Obstacle
{
    NoPermission, // a database the user may write but not read (mode 0200)
    Folder,       // a folder where the database should be
    LinkLoop,     // a symbolic link that leads to itself
    PathTooLong,  // a database whose full path is longer than the system takes whole
    ReadFault,    // a bad sector under the header (the file layer's read-fault seam)
    ShortHeader,  // a file shorter than the header
};

struct OpenErrorCase
{
    const char* label;
    Obstacle obstacle;
    int error; // what the system says, 0 when it gives no reason
};

class OpenErrors : public TableTest, public ::testing::WithParamInterface<OpenErrorCase>
{
};

TEST_P(OpenErrors, EveryOperationRefusesAndTouchesNothing)
{
    const OpenErrorCase& c = GetParam();
#if defined(_WIN32)
    if (c.obstacle != Obstacle::ReadFault && c.obstacle != Obstacle::ShortHeader)
        KELVANE_POSIX_ONLY("permission modes, symbolic links and PATH_MAX");
    const Bytes good = BuildDatabase(kMaster, TableText({"/srv/a.txt=pass-a"}));
    WriteBytes(db, c.obstacle == Obstacle::ShortHeader ? Bytes(good.begin(), good.begin() + 13) : good);
    const std::string detail =
        db + ": " + (c.error != 0 ? std::strerror(c.error) : "the file is too short or cannot be read");
    const Bytes before = ReadBytes(db);
    const std::vector<std::string> names = dir.Names();
    EXPECT_EQ(EveryOperation(db, c.obstacle == Obstacle::ReadFault ? 0 : -1), EveryOperationRefused(detail));
    EXPECT_EQ(ReadBytes(db), before);
    EXPECT_EQ(dir.Names(), names);
#else
    const Bytes good = BuildDatabase(kMaster, TableText({"/srv/a.txt=pass-a"}));
    std::string path = db;
    std::unique_ptr<deepfolder::DeepFolder> deep;
    switch (c.obstacle) {
    case Obstacle::NoPermission:
        WriteBytes(db, good);
        ASSERT_EQ(::chmod(db.c_str(), 0200), 0);
        // The folder is the user's, who could make a new database in it.
        ASSERT_TRUE(otheruser::GiveAway(dir.Path("")) && otheruser::GiveAway(db));
        break;
    case Obstacle::Folder:
        std::filesystem::create_directory(db);
        WriteBytes(db + "/inside", good);
        break;
    case Obstacle::LinkLoop:
        std::filesystem::create_symlink("passwords.key", db);
        break;
    case Obstacle::PathTooLong:
        deep = std::make_unique<deepfolder::DeepFolder>(dir.Path(""));
        deep->Write("passwords.key", good);
        path = deep->Path("passwords.key");
        break;
    case Obstacle::ReadFault:
        WriteBytes(db, good);
        break;
    case Obstacle::ShortHeader:
        WriteBytes(db, Bytes(good.begin(), good.begin() + 13));
        break;
    }
    const int folder = deep ? ::dup(deep->Descriptor()) : ::open(dir.Path("").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    const auto before = Snapshot(folder);
    ASSERT_FALSE(before.empty());

    const std::string detail =
        path + ": " + (c.error != 0 ? std::strerror(c.error) : "the file is too short or cannot be read");
    const long long failReadAfter = c.obstacle == Obstacle::ReadFault ? 0 : -1;
    std::string report;
    if (c.obstacle == Obstacle::NoPermission) {
        const otheruser::ChildRun child = otheruser::RunAs([&] { return EveryOperation(path, failReadAfter); });
        if (child.cannotDrop) {
            ::close(folder);
            GTEST_SKIP() << "needs a user whom permission bits keep out, and root's privileges could not be given up";
        }
        ASSERT_TRUE(child.ran);
        report = child.report;
    } else {
        report = EveryOperation(path, failReadAfter);
    }
    EXPECT_EQ(report, EveryOperationRefused(detail));
    EXPECT_EQ(Snapshot(folder), before);
    ::close(folder);
#endif
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenErrors,
                         ::testing::Values(OpenErrorCase{"NoPermission", Obstacle::NoPermission, EACCES},
                                           OpenErrorCase{"AFolder", Obstacle::Folder, EISDIR},
                                           OpenErrorCase{"ALinkLoop", Obstacle::LinkLoop, ELOOP},
                                           OpenErrorCase{"APathTooLong", Obstacle::PathTooLong, ENAMETOOLONG},
                                           OpenErrorCase{"AReadFault", Obstacle::ReadFault, EIO},
                                           OpenErrorCase{"AShortHeader", Obstacle::ShortHeader, 0}),
                         [](const ::testing::TestParamInfo<OpenErrorCase>& info) {
                             return std::string(info.param.label);
                         });

// Nothing there: the one case in which a new database is made, and the master password is taken
// unchecked for it. Where a folder of the path is a file, no database can be there either.
TEST_F(TableTest, OnlyADatabaseThatIsNotThereIsStartedAnew)
{
    EXPECT_TRUE(NoDatabaseAt(db));
    EXPECT_TRUE(NoDatabaseAt(""));
    WriteBytes(dir.Path("plain"), ToBytes("a file"));
    EXPECT_TRUE(NoDatabaseAt(dir.Path("plain/passwords.key")));
    table.Master.Dir = dir.Path("plain/passwords.key");
    table.Master.SetPassword(kMaster);
    EXPECT_EQ(table.LoadTable(false), kResultCannotOpen);
    table.Master.Dir = db;
    table.Master.ClearPassword();
    ui.ExpectDialog({kMaster});
    TKV_Pwd file;
    file.SetPassword("file-pass");
    EXPECT_TRUE(table.RememberPassword("/srv/a.txt", file));
    EXPECT_EQ(ui.SubmitCodes, std::vector<int>{kResultCannotOpen});
    EXPECT_EQ(DatabaseLines(), std::vector<std::string>{"/srv/a.txt=file-pass"});
    EXPECT_FALSE(NoDatabaseAt(db));
}

} // namespace
