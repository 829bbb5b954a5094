// SPDX-License-Identifier: GPL-3.0-or-later
// Plain copies an application may leave beside a file it edits: backups, swap and autosave files,
// lock files. They hold the file's plain text, or part of it, after the file itself is encrypted again.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// The names such copies of `fileName` take: "name~", ".name.swp", ".name.swo", "#name#", ".#name",
// ".~lock.name#", "name.bak".
QStringList LeftoverNames(const QString& fileName);

// What stood under one of those names.
struct TKV_NameState
{
    QString Name;
    bool Present = false;
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int64_t Size = 0;
    std::int64_t ModifiedNs = 0;
    std::int64_t ChangedNs = 0;

    bool SameAs(const TKV_NameState& other) const noexcept
    {
        return Present == other.Present && Device == other.Device && Inode == other.Inode && Size == other.Size &&
               ModifiedNs == other.ModifiedNs && ChangedNs == other.ChangedNs;
    }
};
using TKV_LeftoverSnapshot = std::vector<TKV_NameState>;

// The state of each leftover name of `fileName` in `directory`, looked up relative to the folder's
// descriptor (a link is not followed). A folder that cannot be opened gives every name as absent.
TKV_LeftoverSnapshot SnapshotLeftovers(const QString& directory, const QString& fileName);

// The leftover names that stand in `directory` now and did not, or not as they are, in `before`: what
// the application made or rewrote since. In the order of LeftoverNames.
QStringList NewLeftovers(const QString& directory, const TKV_LeftoverSnapshot& before);
