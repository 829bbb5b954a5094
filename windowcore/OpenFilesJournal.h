// SPDX-License-Identifier: GPL-3.0-or-later
// The journal of files left decrypted for their applications: one small file per running window in
// the user's data folder, naming each such file and the method it came from, never a password. It is
// replaced whole, atomically, whenever a file is opened or encrypted again, so that after a crash, a
// power cut or the end of a session the next start finds what was left plain.
#pragma once

#include <QString>

#include <vector>

struct TKV_JournalEntry
{
    QString Path; // full path of the plain file
    int Method = 0;

    bool operator==(const TKV_JournalEntry&) const = default;
};

// A journal whose window no longer runs.
struct TKV_StaleJournal
{
    QString File;
    std::vector<TKV_JournalEntry> Entries;
};

class TKV_OpenFilesJournal
{
public:
    // The journal of this process in `folder` (made, for its owner only, at the first write). An empty
    // folder turns the journal off.
    explicit TKV_OpenFilesJournal(QString folder);

    // Replaces this process's journal with `entries` (write a new file, flush, rename over, flush the
    // folder); with none, removes it. False when that failed; the journal on disk is then the previous
    // one or none.
    bool Write(const std::vector<TKV_JournalEntry>& entries);

    // The journals in the folder whose windows have ended: owned by a process that no longer runs, or
    // ran before the machine last started. A journal that cannot be read is passed over.
    std::vector<TKV_StaleJournal> FindStale() const;
    // Removes one of them (by its File).
    bool Remove(const QString& file) const;

    QString Folder() const { return folder_; }
    QString OwnFile() const { return ownFile_; }

private:
    QString folder_;
    QString ownFile_;
    QString owner_; // "pid start-time boot-id"
};

// The journal's text, and its reading; an owner line that is not well formed, or no header, gives
// false.
QByteArray JournalText(const QString& owner, const std::vector<TKV_JournalEntry>& entries);
bool ParseJournal(const QByteArray& text, QString& owner, std::vector<TKV_JournalEntry>& entries);
// Whether the process `owner` ("pid start-time boot-id") still runs.
bool JournalOwnerRuns(const QString& owner);
// This process as an owner.
QString CurrentJournalOwner();
