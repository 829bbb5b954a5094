// SPDX-License-Identifier: GPL-3.0-or-later
// TMainWin: the command line. Switches act on the files named after them; each file is encrypted or
// decrypted by its extension alone, and with "/open" or "/print" a decrypted file goes to its
// application.
#include "MainWin.h"

#include "FileCryptor.h"
#include "FileSystem.h"
#include "Keys.h"
#include "QtPaths.h"
#include "TKV_DirCryptor.h"
#include "TKV_PrgState.h"
#include "TKV_Pwd.h"
#include "TKV_PwdTable.h"
#include "WindowCryptUi.h"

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

    RememberCommandLineSettings();
    QString currentCommand;
    bool stopped = false;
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
        } else if (lower == QLatin1String("/usekeyfile")) {
            PrgState->SavePassword = true;
            PwdTable->Master.Store = true;
        } else if (!ProcessCommandLineFile(argument, currentCommand)) {
            stopped = true;
            break;
        }
    }
    RestoreCommandLineSettings();
    ApplyExpiryControls();
    // Files still open in their applications keep the window, which encrypts them when they end.
    if (!stopped && PrgState->OpenCount == 0) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

CommandLinePassword TMainWin::NextCommandLinePassword()
{
    // Taken one for one from the same arguments; an empty one stands in should they ever differ.
    if (commandLinePasswordsGiven_ >= commandLinePasswords_.size()) return {};
    return std::move(commandLinePasswords_[commandLinePasswordsGiven_++]);
}

bool TMainWin::ProcessCommandLineFile(const QString& argument, const QString& currentCommand)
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
        ProcessListFile(name, true);
        if (PrgState->ListsRaised) DropLists();
        return true;
    }
    // The Crypted list names a container without its extension when ShowCry is off.
    if (!ShowCry) name.chop(4);
    const bool opening = currentCommand == QLatin1String("/open") || currentCommand == QLatin1String("/print");
    cryptUi_->KeepOpeningPasswords = opening;
    ProcessListFile(name, false);
    cryptUi_->KeepOpeningPasswords = false;
    if (PrgState->ListsRaised) DropLists();
    ApplyExpiryControls();
    if (opening) ProcessDecrCmd(currentCommand.mid(1), JoinQPath(DirCryptor->Directory, name));
    cryptUi_->ForgetOpeningPasswords();
    return true;
}
