// SPDX-License-Identifier: GPL-3.0-or-later
// TMainWin: processing the selected files of a list, one password per file, list or session.
#include "app/MainWin.h"

#include "app/StatusBar.h"
#include "app/WindowCryptUi.h"
#include "engine/container/TKV_Pwd.h"
#include "filecrypt/FileCryptor.h"
#include "passwords/TKV_PwdTable.h"
#include "passwords/gui/TPasswordPrompt.h"
#include "windowcore/TKV_DirCryptor.h"
#include "windowcore/TKV_PrgState.h"

#include <QToolButton>
#include <QTreeView>

void TMainWin::ProcessFileList(int direction, int maxFiles)
{
    const bool decrypt = direction == 1;
    QTreeView* list = decrypt ? Crypted_ListView : Source_ListView;
    TPasswordPrompt* prompt = decrypt ? static_cast<TPasswordPrompt*>(Forms.Decrypt) : Forms.Encrypt;
    const bool directoryRun = PrgState->Busy.Contains(psDirectory);
    // Commands refuse while it is set, as they do while a file is processed; the user sees no
    // difference, since a prompt is modal.
    TKV_BusyMark mark(PrgState->Busy, psListRun);

    if (prompt != nullptr) prompt->SetCancelAllShown(true);
    if (!directoryRun) {
        StopProcess_MenuItem->setEnabled(true);
        PrgState->ListsRaised = false;
        Pwd->OneForList = false;
        RevalidatePasswords();
        ClearProgressPanels();
    }
    DirCryptor->ReadSelection(*list);
    if (directoryRun) list->clearSelection();
    if (maxFiles >= 0 && DirCryptor->Files.size() > maxFiles) DirCryptor->Files.resize(maxFiles);

    const QStringList names = DirCryptor->Files;
    for (const QString& name : names) {
        const FileResult result = ProcessListFile(name, !decrypt);
        if (result.Outcome == FileOutcome::EndRun) {
            if (directoryRun) PrgState->Abort = true;
            break;
        }
        if (PrgState->Abort) break;
    }

    if (PrgState->Abort && !directoryRun) PrgState->Abort = false;
    if (!directoryRun) RevalidatePasswords();
    if (prompt != nullptr) prompt->SetCancelAllShown(false);
    if (directoryRun) return;

    if (PrgState->ListsRaised) DropLists();
    StopProcess_MenuItem->setEnabled(false);
    if (!Pwd->Entered) PwdControls.ButtonOn = false;
    if (!PwdTable->Master.Entered) PwdTable->MasterPwdControls.ButtonOn = false;
    ApplyExpiryControls();
}

void TMainWin::CheckFileList(bool rekey)
{
    TKV_BusyMark mark(PrgState->Busy, psListRun);
    if (Forms.Decrypt != nullptr) Forms.Decrypt->SetCancelAllShown(true);
    if (rekey && Forms.Encrypt != nullptr) Forms.Encrypt->SetCancelAllShown(true);
    StopProcess_MenuItem->setEnabled(true);
    PrgState->ListsRaised = false;
    Pwd->OneForList = false;
    cryptUi_->ForgetNewPassword();
    RevalidatePasswords();
    ClearProgressPanels();
    DirCryptor->ReadSelection(*Crypted_ListView);

    const QStringList names = DirCryptor->Files;
    for (const QString& name : names) {
        if (ProcessCheckFile(name, rekey).Outcome == FileOutcome::EndRun || PrgState->Abort) break;
    }

    PrgState->Abort = false;
    cryptUi_->ForgetNewPassword();
    RevalidatePasswords();
    if (Forms.Decrypt != nullptr) Forms.Decrypt->SetCancelAllShown(false);
    if (rekey && Forms.Encrypt != nullptr) Forms.Encrypt->SetCancelAllShown(false);
    if (PrgState->ListsRaised) DropLists();
    StopProcess_MenuItem->setEnabled(false);
    if (!Pwd->Entered) PwdControls.ButtonOn = false;
    if (!PwdTable->Master.Entered) PwdTable->MasterPwdControls.ButtonOn = false;
    ApplyExpiryControls();
    // A new password changes no name, but the method and size columns follow the containers; the
    // status line keeps telling how the last file went.
    if (rekey) {
        const QString status = StatusBar3->PanelText(0);
        RefreshFLists();
        UpdateStatus(status);
    }
}
