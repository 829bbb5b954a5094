// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowcore/OpenFileLeftovers.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QStringList LeftoverNames(const QString& fileName)
{
    return {fileName + QLatin1Char('~'),
            QLatin1Char('.') + fileName + QStringLiteral(".swp"),
            QLatin1Char('.') + fileName + QStringLiteral(".swo"),
            QLatin1Char('#') + fileName + QLatin1Char('#'),
            QStringLiteral(".#") + fileName,
            QStringLiteral(".~lock.") + fileName + QLatin1Char('#'),
            fileName + QStringLiteral(".bak")};
}

namespace {

// The folder's descriptor for the lookups, closed with it.
class FolderHandle
{
public:
    explicit FolderHandle(const QString& directory)
        : fd_(::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
    }
    ~FolderHandle()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    TKV_NameState State(const QString& name) const
    {
        TKV_NameState state;
        state.Name = name;
        struct stat st;
        if (fd_ < 0 || ::fstatat(fd_, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) return state;
        state.Present = true;
        state.Device = static_cast<std::uint64_t>(st.st_dev);
        state.Inode = static_cast<std::uint64_t>(st.st_ino);
        state.Size = static_cast<std::int64_t>(st.st_size);
        state.ModifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        state.ChangedNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
        return state;
    }

private:
    int fd_;
};

} // namespace

TKV_LeftoverSnapshot SnapshotLeftovers(const QString& directory, const QString& fileName)
{
    const FolderHandle folder(directory);
    TKV_LeftoverSnapshot snapshot;
    for (const QString& name : LeftoverNames(fileName))
        snapshot.push_back(folder.State(name));
    return snapshot;
}

QStringList NewLeftovers(const QString& directory, const TKV_LeftoverSnapshot& before)
{
    const FolderHandle folder(directory);
    QStringList found;
    for (const TKV_NameState& then : before) {
        const TKV_NameState now = folder.State(then.Name);
        if (now.Present && !now.SameAs(then)) found.append(then.Name);
    }
    return found;
}
