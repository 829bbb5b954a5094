// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowcore/OpenFilesJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kHeader[] = "kelvane open files 1";
constexpr char kPrefix[] = "open-files-";

QByteArray ReadSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.read(1 << 20);
}

QString BootId()
{
    return QString::fromLatin1(ReadSmallFile(QStringLiteral("/proc/sys/kernel/random/boot_id")).trimmed());
}

// Field 22 of /proc/<pid>/stat: when the process started, in clock ticks since boot. Empty when there
// is no such process, or it has ended and waits only to be collected by its parent. The name in field
// 2 may hold blanks and parentheses, so fields are counted from its closing parenthesis.
QString StartTime(const QString& pid)
{
    const QByteArray stat = ReadSmallFile(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0) return {};
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // After the name: state is field 3, so start time (22) is the 20th here.
    if (fields.size() < 20 || fields.at(0) == "Z" || fields.at(0) == "X") return {};
    return QString::fromLatin1(fields.at(19));
}

bool WriteAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

// The folder, made for its owner only when missing; its descriptor, or -1.
int OpenFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) return fd;
    QDir().mkpath(QFileInfo(folder).absolutePath());
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return -1;
    return ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

} // namespace

QString CurrentJournalOwner()
{
    const QString pid = QString::number(::getpid());
    return pid + QLatin1Char(' ') + StartTime(pid) + QLatin1Char(' ') + BootId();
}

bool JournalOwnerRuns(const QString& owner)
{
    const QStringList parts = owner.split(QLatin1Char(' '));
    if (parts.size() != 3) return false;
    if (parts.at(2) != BootId()) return false;
    const QString started = StartTime(parts.at(0));
    return !started.isEmpty() && started == parts.at(1);
}

QByteArray JournalText(const QString& owner, const std::vector<TKV_JournalEntry>& entries)
{
    QByteArray text = QByteArray(kHeader) + '\n';
    text += "owner " + owner.toLatin1() + '\n';
    // The path as the file system has it, encoded so that no byte of a name can break a line.
    for (const TKV_JournalEntry& entry : entries)
        text += QByteArray::number(entry.Method) + ' ' + QFile::encodeName(entry.Path).toPercentEncoding("/") + '\n';
    return text;
}

bool ParseJournal(const QByteArray& text, QString& owner, std::vector<TKV_JournalEntry>& entries)
{
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() < 2 || lines.at(0) != kHeader || !lines.at(1).startsWith("owner ")) return false;
    owner = QString::fromLatin1(lines.at(1).mid(6));
    if (owner.split(QLatin1Char(' ')).size() != 3) return false;
    entries.clear();
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        if (line.isEmpty()) continue;
        const qsizetype blank = line.indexOf(' ');
        if (blank <= 0) return false;
        bool ok = false;
        const int method = line.left(blank).toInt(&ok);
        const QByteArray path = QByteArray::fromPercentEncoding(line.mid(blank + 1));
        if (!ok || path.isEmpty()) return false;
        entries.push_back({QFile::decodeName(path), method});
    }
    return true;
}

TKV_OpenFilesJournal::TKV_OpenFilesJournal(QString folder) : folder_(std::move(folder))
{
    if (folder_.isEmpty()) return;
    owner_ = CurrentJournalOwner();
    const QStringList parts = owner_.split(QLatin1Char(' '));
    // Pid and start time together: a later process with the same pid never takes over the file.
    ownFile_ = QDir(folder_).filePath(QLatin1String(kPrefix) + parts.value(0) + QLatin1Char('-') + parts.value(1));
}

bool TKV_OpenFilesJournal::Write(const std::vector<TKV_JournalEntry>& entries)
{
    if (folder_.isEmpty()) return true;
    // Nothing to remove where there is no folder yet.
    const int folder = entries.empty()
                           ? ::open(QFile::encodeName(folder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                           : OpenFolder(folder_);
    if (folder < 0) return entries.empty() && errno == ENOENT;
    const QByteArray name = QFile::encodeName(QFileInfo(ownFile_).fileName());
    bool ok = true;
    if (entries.empty()) {
        ok = ::unlinkat(folder, name.constData(), 0) == 0 || errno == ENOENT;
    } else {
        const QByteArray temporary = '.' + name + ".new";
        ::unlinkat(folder, temporary.constData(), 0);
        const int fd =
            ::openat(folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        ok = fd >= 0;
        if (ok) {
            ok = WriteAll(fd, JournalText(owner_, entries)) && ::fsync(fd) == 0;
            ok = ::close(fd) == 0 && ok;
            ok = ok && ::renameat(folder, temporary.constData(), folder, name.constData()) == 0;
            if (!ok) ::unlinkat(folder, temporary.constData(), 0);
        }
    }
    ok = ok && ::fsync(folder) == 0;
    ::close(folder);
    return ok;
}

std::vector<TKV_StaleJournal> TKV_OpenFilesJournal::FindStale() const
{
    std::vector<TKV_StaleJournal> stale;
    if (folder_.isEmpty()) return stale;
    const QDir dir(folder_);
    for (const QString& name :
         dir.entryList({QLatin1String(kPrefix) + QLatin1Char('*')}, QDir::Files | QDir::Hidden, QDir::Name)) {
        const QString path = dir.filePath(name);
        if (path == ownFile_) continue;
        TKV_StaleJournal journal;
        journal.File = path;
        QString owner;
        if (!ParseJournal(ReadSmallFile(path), owner, journal.Entries)) continue;
        if (JournalOwnerRuns(owner)) continue;
        stale.push_back(std::move(journal));
    }
    return stale;
}

bool TKV_OpenFilesJournal::Remove(const QString& file) const
{
    const int folder = OpenFolder(folder_);
    if (folder < 0) return false;
    const bool ok =
        ::unlinkat(folder, QFile::encodeName(QFileInfo(file).fileName()).constData(), 0) == 0 && ::fsync(folder) == 0;
    ::close(folder);
    return ok;
}
