// SPDX-License-Identifier: GPL-3.0-or-later
// TMainWin: the command line. Switches act on the files named after them; each file is encrypted or
// decrypted by its extension alone, and with "/open" or "/print" a decrypted file goes to its
// application.
#include "app/MainWin.h"

#include "app/WindowCryptUi.h"
#include "engine/container/Keys.h"
#include "engine/container/TKV_Pwd.h"
#include "engine/fs/FileSystem.h"
#include "filecrypt/FileCryptor.h"
#include "passwords/TKV_PwdTable.h"
#include "qtcommon/QtPaths.h"
#include "windowcore/TKV_DirCryptor.h"
#include "windowcore/TKV_PrgState.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

#include <cerrno>
#include <cstring>
#include <unistd.h>

void TMainWin::ProcessParameters()
{
    const QStringList& arguments = Arguments();
    if (arguments.isEmpty()) return;

    bool stopped = false;
    // The passwords were taken out of the window's arguments when it was made.
    CommandLineExitStatus = ProcessCommandLine(arguments, std::move(commandLinePasswords_), stopped) ? 0 : 1;
    // Files still open in their applications keep the window, which encrypts them when they end and
    // then stays until the user closes it.
    if (!stopped && PrgState->OpenCount == 0) CloseAfterCommandLines();
}

bool TMainWin::ProcessCommandLine(QStringList arguments, bool& stopped)
{
    std::vector<CommandLinePassword> passwords = TakeCommandLinePasswords(arguments);
    return ProcessCommandLine(arguments, std::move(passwords), stopped);
}

bool TMainWin::ProcessCommandLine(const QStringList& arguments, std::vector<CommandLinePassword> passwords,
                                  bool& stopped)
{
    stopped = false;
    commandLinePasswords_ = std::move(passwords);
    commandLinePasswordsGiven_ = 0;
    if (arguments.isEmpty()) return true;
    // Command lines handed over by later starts wait until this one has ended, and so does a
    // re-encryption due meanwhile, which would take over the operation's directory and entry.
    TKV_BusyMark mark(PrgState->Busy, psCommandLine);
    commandLineAllProcessed_ = true;
    RememberCommandLineSettings();
    QString currentCommand;
    int leftClosed = 0;
    for (const QString& argument : arguments) {
        const QString lower = argument.toLower();
        if (lower == QLatin1String("/open") || lower == QLatin1String("/print") || lower == QLatin1String("/encrypt") ||
            lower == QLatin1String("/decrypt")) {
            currentCommand = lower;
        } else if (lower == QLatin1String("/des")) {
            DefaultMethod = kMethodDes;
        } else if (lower == QLatin1String("/idea")) {
            DefaultMethod = kMethodIdea;
        } else if (lower == QLatin1String("/3xdes")) {
            DefaultMethod = kMethodTripleDes;
        } else if (lower.startsWith(QLatin1String("/pass:"))) {
            GiveCommandLinePassword(*Pwd, NextCommandLinePassword());
            if (Pwd->Entered) PasswordAccepted(*Pwd, Pwd->OnePassword, PwdControls);
        } else if (lower.startsWith(QLatin1String("/masterpass:"))) {
            GiveCommandLinePassword(PwdTable->Master, NextCommandLinePassword());
            PwdTable->Master.Store = true;
            if (PwdTable->Master.Entered)
                PasswordAccepted(PwdTable->Master, PwdTable->Master.Expires, PwdTable->MasterPwdControls);
        } else if (lower == QLatin1String("/usekeyfile")) {
            PrgState->SavePassword = true;
            PwdTable->Master.Store = true;
        } else if (!ProcessCommandLineFile(argument, currentCommand, leftClosed)) {
            stopped = true;
            break;
        }
    }
    RestoreCommandLineSettings();
    ApplyExpiryControls();
    // A password the arguments gave but no switch took is let go here, cleared.
    commandLinePasswords_.clear();
    if (leftClosed > 0) {
        commandLineAllProcessed_ = false;
        ui_->InfoBox(QString::fromUtf8(kLeftClosedMessage).arg(leftClosed).arg(kOpenFileSlots));
    }
    return commandLineAllProcessed_ && !stopped;
}

CommandLinePassword TMainWin::NextCommandLinePassword()
{
    // Taken one for one from the same arguments; an empty one stands in should they ever differ.
    if (commandLinePasswordsGiven_ >= commandLinePasswords_.size()) return {};
    return std::move(commandLinePasswords_[commandLinePasswordsGiven_++]);
}

bool TMainWin::ProcessCommandLineFile(const QString& argument, const QString& currentCommand, int& leftClosed)
{
    const qsizetype slash = argument.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) {
        // Relative directories are taken from the current directory, which the earlier arguments set.
        const QString directoryPart = slash == 0 ? QStringLiteral("/") : argument.left(slash);
        if (::chdir(FsPath(directoryPart).c_str()) != 0) {
            const int error = errno;
            ui_->ErrorBox(directoryPart + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)));
            return false;
        }
        // The tree and the lists follow, so that the files' entries move as the work goes.
        ShowDirectory(QDir::currentPath());
        User_DirectoryListBoxChange();
    }
    DirCryptor->Directory = QDir::currentPath();
    DirCryptor->Files.clear();
    QString name = argument.mid(slash + 1);
    const bool crypted = name.endsWith(QLatin1String(".cry"), Qt::CaseInsensitive);
    if (!crypted) {
        // Cancel All skips only this file; the next argument is still done.
        if (!ProcessListFile(name, true).TargetWritten()) commandLineAllProcessed_ = false;
        if (PrgState->ListsRaised) DropLists();
        return true;
    }
    const bool opening = currentCommand == QLatin1String("/open") || currentCommand == QLatin1String("/print");
    if (opening && PrgState->OpenCount >= kOpenFileSlots) {
        // Decrypted, it would have no slot and nobody to encrypt it again.
        ++leftClosed;
        return true;
    }
    // The Crypted list names a container without its extension when ShowCry is off.
    if (!ShowCry) name.chop(4);
    // The password that opens a file to be opened is kept for its way back, a stored one staying stored.
    cryptUi_->KeepOpeningPasswords = opening;
    cryptor_->KeepStoredPasswords = opening;
    if (!ProcessListFile(name, false).TargetWritten()) commandLineAllProcessed_ = false;
    cryptUi_->KeepOpeningPasswords = false;
    cryptor_->KeepStoredPasswords = false;
    if (PrgState->ListsRaised) DropLists();
    // Both expire buttons serve whatever password the command line or the prompt left entered.
    if (PwdTable->Master.Entered) PwdTable->MasterPwdControls.ButtonOn = true;
    if (Pwd->Entered) PwdControls.ButtonOn = true;
    ApplyExpiryControls();
    if (opening) ProcessDecrCmd(currentCommand.mid(1), JoinQPath(DirCryptor->Directory, name));
    cryptUi_->ForgetOpeningPasswords();
    return true;
}
