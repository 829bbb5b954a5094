// SPDX-License-Identifier: GPL-3.0-or-later
// TMainWin: opening and printing files in their applications. An encrypted file is decrypted,
// handed to its application and encrypted again once that application has ended. The applications
// outlive the window; a journal names the files left decrypted meanwhile, so that a later start can
// offer to encrypt what a crash left plain.
#include "app/MainWin.h"

#include "app/AppLauncher.h"
#include "app/WindowCryptUi.h"
#include "app/WorkflowMessages.h"
#include "engine/ResultCodes.h"
#include "engine/container/Container.h"
#include "engine/container/TKV_Pwd.h"
#include "engine/fs/FileSystem.h"
#include "filecrypt/FileCryptor.h"
#include "passwords/TKV_PwdTable.h"
#include "qtcommon/QtPaths.h"
#include "windowcore/TKV_DirCryptor.h"
#include "windowcore/TKV_PrgState.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

namespace {

void ForgetPassword(SecretBytes& password)
{
    SecureZero(password.data(), password.size());
    SecretBytes().swap(password);
}

// While set, decryptions keep what opened each file: the password and method for its way back, and
// a stored password stays stored.
class KeepOpeningPasswords
{
public:
    KeepOpeningPasswords(TKV_WindowCryptUi& ui, FileCryptor& cryptor, bool keep) : ui_(ui), cryptor_(cryptor)
    {
        ui_.KeepOpeningPasswords = keep;
        cryptor_.KeepStoredPasswords = keep;
    }
    ~KeepOpeningPasswords()
    {
        ui_.KeepOpeningPasswords = false;
        cryptor_.KeepStoredPasswords = false;
    }
    KeepOpeningPasswords(const KeepOpeningPasswords&) = delete;
    KeepOpeningPasswords& operator=(const KeepOpeningPasswords&) = delete;

private:
    TKV_WindowCryptUi& ui_;
    FileCryptor& cryptor_;
};

} // namespace

qint64 TMainWin::NowMs() const
{
    if (setup_.Clock) return setup_.Clock();
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    return clock.elapsed();
}

TKV_AppLauncher& TMainWin::Launcher()
{
    if (!launcher_) launcher_ = setup_.Launcher ? setup_.Launcher() : MakeDesktopLauncher();
    return *launcher_;
}

TKV_Launch TMainWin::OpenAssociatedApp(const QString& file, const QString& verb)
{
    UpdateStatus(QString::fromUtf8(kExecutingAppStatus));
    TKV_Launch launch = Launcher().Launch(file, verb);
    UpdateStatus(QString::fromUtf8(kWorkDoneStatus));
    return launch;
}

void TMainWin::Open2Click()
{
    if (RefuseWhileBusy()) return;
    ProcessDecrCmd(QStringLiteral("open"), QString());
}

void TMainWin::Print2Click()
{
    if (RefuseWhileBusy()) return;
    ProcessDecrCmd(QStringLiteral("print"), QString());
}

int TMainWin::ProcessDecrCmd(const QString& verb, const QString& path)
{
    if (PrgState->OpenCount >= kOpenFileSlots) return 0;
    int leftClosed = 0;
    if (path.isEmpty()) {
        // No more files are decrypted than can be watched: one without a slot would stay plain with
        // nobody to encrypt it again.
        const int free = kOpenFileSlots - PrgState->OpenCount;
        DirCryptor->ReadSelection(*Crypted_ListView);
        leftClosed = std::max(0, static_cast<int>(DirCryptor->Files.size()) - free);
        KeepOpeningPasswords keep(*cryptUi_, *cryptor_, true);
        ProcessFileList(1, free);
    } else {
        DirCryptor->Directory = QPath(DirectoryOf(FsPath(path)));
        DirCryptor->Files = QStringList{QFileInfo(path).fileName()};
    }

    const QStringList names = DirCryptor->Files;
    const QString directory = DirCryptor->Directory;
    for (const QString& name : names) {
        const QString plainName = ShowCry ? name.left(name.size() - 4) : name;
        const QString plain = JoinQPath(directory, plainName);
        const auto opened = cryptUi_->OpeningPasswords.find(FsPath(plain));
        // Skipped or failed: the decryption has said why.
        if (GetFileKind(FsPath(plain)) != FileKind::Regular || opened == cryptUi_->OpeningPasswords.end()) continue;
        TKV_WindowCryptUi::OpeningPassword password = std::move(opened->second);
        cryptUi_->OpeningPasswords.erase(opened);

        // Taken before the application can make any of its copies.
        TKV_LeftoverSnapshot before = SnapshotLeftovers(directory, plainName);
        TKV_Launch launch = OpenAssociatedApp(plain, verb);
        if (launch.Process) {
            CreateFileObject(plain, std::move(launch.Process), password.Password, password.Method,
                             verb == QLatin1String("print"), std::move(before));
        } else {
            // No plain copy may stay behind because no application took it.
            DirCryptor->Directory = directory;
            RaiseLists();
            EncrFileWith(plainName, password.Password, password.Method);
            DropLists();
            ui_->ErrorBox(WithName(kUnableToShellMessage, plain));
        }
        ForgetPassword(password.Password);
    }
    cryptUi_->ForgetOpeningPasswords();
    if (leftClosed > 0) ui_->InfoBox(QString::fromUtf8(kLeftClosedMessage).arg(leftClosed).arg(kOpenFileSlots));
    return leftClosed;
}

void TMainWin::ProcessCmd(const QString& verb)
{
    if (RefuseWhileBusy()) return;
    DirCryptor->ReadSelection(*Source_ListView);
    for (const QString& name : std::as_const(DirCryptor->Files)) {
        const QString plain = JoinQPath(DirCryptor->Directory, name);
        TKV_Launch launch = OpenAssociatedApp(plain, verb);
        if (!launch.Process) {
            ui_->ErrorBox(WithName(kUnableToShellMessage, plain));
            continue;
        }
        if (verb != QLatin1String("print")) {
            // An application on a plain file is nobody's concern once started.
            ReleaseWhenEnded(std::move(launch.Process));
            continue;
        }
        // Printing tells of its failure only by how it ends.
        TKV_AppProcess* process = launch.Process.release();
        process->setParent(this);
        connect(process, &TKV_AppProcess::Finished, this, &TMainWin::NotifyOpenFiles, Qt::QueuedConnection);
        plainPrints_.push_back({plain, process});
    }
    FollowOpenFilesTimer();
}

void TMainWin::CreateFileObject(const QString& file, std::unique_ptr<TKV_AppProcess> process,
                                const SecretBytes& password, int method, bool printing,
                                TKV_LeftoverSnapshot leftoversBefore)
{
    for (TOpenFile& slot : PrgState->OpenFiles) {
        if (slot.InUse) continue;
        slot.InUse = true;
        slot.Running = true;
        slot.Detached = false;
        slot.Failed = false;
        slot.Printing = printing;
        // The window keeps the handle, never the application: it goes on when the window ends.
        process->setParent(this);
        connect(process.get(), &TKV_AppProcess::Finished, this, &TMainWin::NotifyOpenFiles, Qt::QueuedConnection);
        slot.Process = process.release();
        slot.FileName = file;
        slot.Password = password;
        slot.Method = method;
        slot.StartedMs = NowMs();
        slot.LeftoversBefore = std::move(leftoversBefore);
        ++PrgState->OpenCount;
        break;
    }
    WriteJournal();
    FollowOpenFilesTimer();
}

void TMainWin::FollowOpenFilesTimer()
{
    if (PrgState->OpenCount > 0 || !plainPrints_.empty())
        NotifyOpenFiles_Timer.start();
    else
        NotifyOpenFiles_Timer.stop();
}

void TMainWin::NotifyOpenFiles()
{
    // A message shown from here lets the timer through again.
    if (notifying_ || PrgState == nullptr) return;
    notifying_ = true;
    for (int index = 0; index < kOpenFileSlots; ++index) {
        TOpenFile& slot = PrgState->OpenFiles[static_cast<std::size_t>(index)];
        if (!slot.InUse) continue;
        if (slot.Running && slot.Process->Ended()) {
            slot.Running = false;
            const bool atOnce = NowMs() - slot.StartedMs < kHandOverMs;
            if (slot.Printing) {
                // The printing system has the file, or has said it cannot print it.
                slot.Failed = !slot.Process->Succeeded();
            } else if (atOnce && !slot.Process->Succeeded()) {
                // It could not take the file: a failed launch.
                slot.Failed = true;
            } else if (atOnce) {
                // Gone at once and content: it most likely handed the file to an instance already
                // running, which still shows it. Encrypting and wiping now would pull the file from
                // under that application, and its next save would leave a plain copy.
                slot.Detached = true;
            }
        }
        if (slot.Running || slot.Detached || !PrgState->Busy.Empty()) continue;
        EncryptOpenFile(index);
    }
    for (std::size_t i = 0; i < plainPrints_.size();) {
        if (!PrgState->Busy.Empty() || !plainPrints_[i].Process->Ended()) {
            ++i;
            continue;
        }
        const TKV_PlainPrint print = plainPrints_[i];
        plainPrints_.erase(plainPrints_.begin() + static_cast<std::ptrdiff_t>(i));
        print.Process->deleteLater();
        if (!print.Process->Succeeded()) ui_->ErrorBox(WithName(kUnableToShellMessage, print.File));
    }
    FollowOpenFilesTimer();
    ShowDetachedFiles();
    notifying_ = false;
}

void TMainWin::NotifyOpenFiles_TimerTimer()
{
    NotifyOpenFiles();
}

void TMainWin::EncryptAgainNow()
{
    if (RefuseWhileBusy()) return;
    for (int index = 0; index < kOpenFileSlots; ++index) {
        const TOpenFile& slot = PrgState->OpenFiles[static_cast<std::size_t>(index)];
        if (slot.InUse && slot.Detached) EncryptOpenFile(index);
    }
    FollowOpenFilesTimer();
    ShowDetachedFiles();
}

void TMainWin::EncryptOpenFile(int index)
{
    TOpenFile& slot = PrgState->OpenFiles[static_cast<std::size_t>(index)];
    const QString file = slot.FileName;
    SecretBytes password = std::move(slot.Password);
    const int method = slot.Method;
    const bool failed = slot.Failed;
    const TKV_LeftoverSnapshot leftoversBefore = std::move(slot.LeftoversBefore);
    if (slot.Process != nullptr) slot.Process->deleteLater();
    ForgetPassword(slot.Password);
    slot = TOpenFile{};
    --PrgState->OpenCount;

    // The messages and the question below are modal; no other work may start meanwhile.
    TKV_BusyMark mark(PrgState->Busy, psListRun);
    DirCryptor->Files.clear();
    DirCryptor->Directory = QPath(DirectoryOf(FsPath(file)));
    const QString name = QFileInfo(file).fileName();
    RaiseLists();
    const bool encrypted = EncrFileWith(name, password, method);
    DropLists();
    ForgetPassword(password);
    // A file that could not be encrypted again stays named in the journal, for the next start to offer.
    if (!encrypted && GetFileKind(FsPath(file)) == FileKind::Regular) carriedFiles_.push_back({file, method});
    WriteJournal();

    if (failed) ui_->ErrorBox(WithName(kUnableToShellMessage, file));
    if (encrypted) OfferToWipeLeftovers(file, NewLeftovers(DirCryptor->Directory, leftoversBefore));
}

bool TMainWin::EncrFileWith(const QString& name, const SecretBytes& password, int method)
{
    // The engine object holds the user's current password; the file's own goes in for this one file.
    SecretBytes held = Pwd->Password;
    const std::int32_t heldLength = Pwd->PwdLength;
    Pwd->SetScrambledPassword(password);
    FileJob job = PrepareFileJob(name, true);
    job.Method = method;
    LastEngineResult = kResultOk;
    const FileResult result = cryptor_->Work(job, {});
    Pwd->SetScrambledPassword(held);
    Pwd->PwdLength = heldLength;
    ForgetPassword(held);
    return result.TargetWritten();
}

void TMainWin::OfferToWipeLeftovers(const QString& file, const QStringList& names)
{
    if (names.isEmpty()) return;
    // Never without the user's word: a name like these may also be a file of the user's own.
    if (!ui_->ConfirmOkCancel(WithName(kLeftoversQuestion, file) + QStringLiteral("\n\n") +
                              names.join(QLatin1Char('\n'))))
        return;
    const QString directory = QFileInfo(file).absolutePath();
    for (const QString& name : names) {
        const QString path = JoinQPath(directory, name);
        if (!RemoveFile(path, true)) ui_->ErrorBox(WithName(kNotDeletedMessage, path));
    }
}

void TMainWin::ShowDetachedFiles()
{
    QStringList files;
    for (const TOpenFile& slot : PrgState->OpenFiles)
        if (slot.InUse && slot.Detached) files.append(slot.FileName);
    encryptAgainItem_->setVisible(!files.isEmpty());
    EncryptAgain_MenuItem->setVisible(!files.isEmpty());
    // The button takes its tip from its action.
    EncryptAgain_MenuItem->setToolTip(files.isEmpty() ? QString()
                                                      : QString::fromUtf8(kStillOpenTip) + QLatin1Char('\n') +
                                                            files.join(QLatin1Char('\n')));
}

// ---- The journal

TKV_OpenFilesJournal& TMainWin::Journal()
{
    if (!journal_) {
        const QString folder = setup_.DataFolder.isEmpty()
                                   ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                   : setup_.DataFolder;
        journal_ = std::make_unique<TKV_OpenFilesJournal>(folder);
    }
    return *journal_;
}

void TMainWin::WriteJournal()
{
    std::vector<TKV_JournalEntry> entries = carriedFiles_;
    for (const TOpenFile& slot : PrgState->OpenFiles)
        if (slot.InUse) entries.push_back({slot.FileName, slot.Method});
    // A journal that cannot be written costs only the offer after a crash; the work goes on.
    Journal().Write(entries);
}

void TMainWin::OfferLeftPlainFiles()
{
    const std::vector<TKV_StaleJournal> stale = Journal().FindStale();
    if (stale.empty()) return;

    std::vector<TKV_JournalEntry> plain;
    for (const TKV_StaleJournal& journal : stale) {
        for (const TKV_JournalEntry& entry : journal.Entries) {
            const bool known = std::any_of(plain.begin(), plain.end(),
                                           [&](const TKV_JournalEntry& seen) { return seen.Path == entry.Path; });
            const bool openHere =
                std::any_of(PrgState->OpenFiles.begin(), PrgState->OpenFiles.end(),
                            [&](const TOpenFile& slot) { return slot.InUse && slot.FileName == entry.Path; });
            if (!known && !openHere && GetFileKind(FsPath(entry.Path)) == FileKind::Regular) plain.push_back(entry);
        }
    }
    const auto forget = [&] {
        for (const TKV_StaleJournal& journal : stale)
            Journal().Remove(journal.File);
    };
    if (plain.empty()) {
        forget();
        return;
    }

    Trace("OfferLeftPlainFiles");
    QStringList paths;
    for (const TKV_JournalEntry& entry : plain)
        paths.append(entry.Path);
    const TKV_YesNoCancel answer = ui_->ConfirmYesNoCancel(QString::fromUtf8(kLeftPlainQuestion) +
                                                           QStringLiteral("\n\n") + paths.join(QLatin1Char('\n')));
    if (answer == TKV_YesNoCancel::Cancel) return;
    forget();
    if (answer == TKV_YesNoCancel::No) return;

    TKV_BusyMark mark(PrgState->Busy, psListRun);
    for (const TKV_JournalEntry& entry : plain) {
        // The master password is asked for once in a start-up: declined, the files' own passwords serve.
        askMaster_ = masterPrompts_ == 0;
        // What could not be encrypted (the user cancelled its prompt, or it failed) is offered again.
        if (!EncryptLeftPlainFile(entry.Path, entry.Method) && GetFileKind(FsPath(entry.Path)) == FileKind::Regular)
            carriedFiles_.push_back(entry);
    }
    WriteJournal();
}

bool TMainWin::EncryptLeftPlainFile(const QString& path, int method)
{
    DirCryptor->Files.clear();
    DirCryptor->Directory = QFileInfo(path).absolutePath();
    const QString name = QFileInfo(path).fileName();
    bool encrypted = false;
    RecalledPassword recalled;
    if (askMaster_ || PwdTable->Master.Entered) {
        recalled = PwdTable->RecallPassword(DatabaseName(FsPath(path)), *Pwd);
        cryptUi_->AfterDatabaseRequest();
    }
    if (recalled) {
        // The stored password, which stays stored: it is the one the file goes back under.
        const SecretBytes stored = Pwd->Password;
        recalled.Restore();
        RaiseLists();
        encrypted = EncrFileWith(name, stored, method);
    } else {
        FileJob job = PrepareFileJob(name, true);
        job.Method = method;
        LastEngineResult = kResultOk;
        encrypted = cryptor_->Process(job).TargetWritten();
    }
    if (PrgState->ListsRaised) DropLists();
    return encrypted;
}
