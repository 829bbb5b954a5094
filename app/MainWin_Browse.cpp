// SPDX-License-Identifier: GPL-3.0-or-later
// TMainWin: choosing what the lists show (drive box and directory tree, kept on the process's
// current directory), the active list, drag and drop between the lists and the pop-up menus.
#include "app/MainWin.h"

#include "app/ComboChange.h"
#include "app/Drives.h"
#include "app/FileListModel.h"
#include "app/ListView.h"
#include "app/ReadableColours.h"
#include "passwords/gui/AccessibleNames.h"
#include "qtcommon/QtPaths.h"
#include "windowcore/TKV_PrgState.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QTreeView>

#include <functional>

namespace {

const QColor kActiveCaption(Qt::blue);
const QColor kInactiveCaption(0x00, 0x00, 0x80); // navy

void Paint(QLabel* label, const QColor& colour)
{
    // Only the text's colour is the label's own; the rest follows the desktop's palette.
    QPalette own;
    own.setColor(QPalette::WindowText, colour);
    label->setPalette(own);
}

} // namespace

// ---- Drive box and directory tree

QString TMainWin::TreeDirectory() const
{
    const QModelIndex index = Dir_Filter->mapToSource(User_DirectoryListBox->currentIndex());
    return index.isValid() ? Dir_Model->filePath(index) : QString();
}

void TMainWin::ShowDrive(const QString& root)
{
    int index = DriveComboBox1->findData(root);
    if (index < 0) {
        DriveComboBox1->addItem(QDir::toNativeSeparators(root), root);
        index = DriveComboBox1->count() - 1;
    }
    DriveComboBox1->setCurrentIndex(index);
    if (Dir_Filter->Drive() != root) {
        Dir_Model->setRootPath(root);
        Dir_Filter->SetDrive(root);
    }
}

void TMainWin::ShowDirectory(const QString& path)
{
    const QModelIndex index = Dir_Filter->mapFromSource(Dir_Model->index(path));
    followingDirectory_ = true;
    User_DirectoryListBox->setCurrentIndex(index);
    User_DirectoryListBox->expand(index);
    User_DirectoryListBox->scrollTo(index);
    followingDirectory_ = false;
}

void TMainWin::FollowCurrentDirectory()
{
    const QString current = QDir::currentPath();
    QString root = DriveOf(Drives(), current);
    if (root.isEmpty()) root = QDir::rootPath();
    ShowDrive(root);
    ShowDirectory(current);
    revealPending_ = true;
}

void TMainWin::RenewDirectoryTree()
{
    // The file system model cannot be told to read a folder again, and once it has stopped watching it
    // never watches the folders it read before again: only a model of its own shows what changed.
    // The folders the user had open stay open.
    QStringList expanded;
    std::function<void(const QModelIndex&)> collect = [&](const QModelIndex& parent) {
        for (int row = 0; row < Dir_Filter->rowCount(parent); ++row) {
            const QModelIndex child = Dir_Filter->index(row, 0, parent);
            if (!User_DirectoryListBox->isExpanded(child)) continue;
            expanded.append(Dir_Model->filePath(Dir_Filter->mapToSource(child)));
            collect(child);
        }
    };
    collect(QModelIndex());
    QFileSystemModel* old = Dir_Model;
    MakeDirModel();
    old->deleteLater();
    for (const QString& path : expanded)
        User_DirectoryListBox->expand(Dir_Filter->mapFromSource(Dir_Model->index(path)));
    FollowCurrentDirectory();
    RevealDirectory();
}

void TMainWin::RevealDirectory()
{
    // The tree fills itself in the background, so this runs again after each batch of directories
    // arrives, until the user works in the tree: from then on the view is theirs.
    if (!revealPending_) return;
    // Selected anew: before its parents were loaded the tree may not have been able to select it.
    ShowDirectory(QDir::currentPath());
    User_DirectoryListBox->scrollTo(User_DirectoryListBox->currentIndex(), QAbstractItemView::PositionAtCenter);
}

bool TMainWin::ChangeDirectory(const QString& path)
{
    // Through the file layer's names, so that a directory whose name is no UTF-8 can be entered too.
    if (!SetCurrentDirectory(path)) {
        ShowDirectory(CurrentDirectory());
        ui_->ErrorBox(QStringLiteral("Cannot change to the directory %1.").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    ShowDirectory(CurrentDirectory());
    User_DirectoryListBoxChange();
    return true;
}

void TMainWin::DirectoryChosen()
{
    if (followingDirectory_) return;
    const QString path = TreeDirectory();
    if (path.isEmpty() || QDir(path) == QDir(QDir::currentPath())) return;
    ChangeDirectory(path);
}

void TMainWin::User_DirectoryListBoxEnter()
{
    if (!PrgState->FirstEnter) return;
    Trace("ReadFLists");
    ReadFLists();
    PrgState->FirstEnter = false;
}

void TMainWin::User_DirectoryListBoxChange()
{
    ReadFLists();
}

QStringList TMainWin::Drives() const
{
    QStringList roots = setup_.Drives ? setup_.Drives() : MountedDrives();
    if (roots.isEmpty()) roots.append(QDir::rootPath());
    return roots;
}

bool TMainWin::DriveReady(const QString& root) const
{
    return setup_.DriveReady ? setup_.DriveReady(root) : DriveIsReady(root);
}

void TMainWin::DriveComboBox1Click()
{
    QString root = DriveComboBox1->currentData().toString();
    if (!DriveReady(root)) {
        // The tree never goes to a drive that cannot be used: the user picks one that can.
        TComboChange* dialog = Forms.ComboChange;
        bool chosen = false;
        if (dialog != nullptr) {
            dialog->SetDrives(Drives(), [this](const QString& drive) { return DriveReady(drive); });
            chosen = ui_->ExecDialog(*dialog) == QDialog::Accepted && !dialog->ChosenDrive().isEmpty();
        }
        if (!chosen) {
            ShowDrive(Dir_Filter->Drive());
            return;
        }
        root = dialog->ChosenDrive();
    }
    ShowDrive(root);
    if (ChangeDirectory(root)) revealPending_ = true;
}

// ---- The active list

void TMainWin::ShowActiveList(bool crypted)
{
    cryptedActive_ = crypted;
    PaintListCaptions();
    // What the colours and the highlighted lock show, said in words.
    const QString active = QString::fromUtf8(kAccActiveListSuffix);
    Avail_Label->setAccessibleName(QString::fromUtf8(kAccPlainList) + (crypted ? QString() : active));
    Crypted_Label->setAccessibleName(QString::fromUtf8(kAccCryptedList) + (crypted ? active : QString()));
    const auto describe = [](TKV_ListView* list, bool isActive, const char* description) {
        const QString text =
            (isActive ? QString::fromUtf8(kAccActiveListDescription) : QString()) + QString::fromUtf8(description);
        list->setAccessibleDescription(text);
        list->IconsView()->setAccessibleDescription(text);
    };
    describe(Source_ListView, !crypted, kAccPlainListDescription);
    describe(Crypted_ListView, crypted, kAccCryptedListDescription);
    Open_Image_Hl->setVisible(!crypted);
    Open_Image->setVisible(crypted);
    Closed_Image->setVisible(!crypted);
    Closed_Image_Hl->setVisible(crypted);
    Encrypt_Button->setEnabled(!crypted);
    FileEncrypt_MenuItem->setEnabled(!crypted);
    Decrypt_Button->setEnabled(crypted);
    FileDecrypt_MenuItem->setEnabled(crypted);
}

void TMainWin::PaintListCaptions()
{
    // On a dark palette the inactive caption, navy on a light one, comes near the text's own colour and
    // the active one stays the brighter blue, so the two still stand apart as they do on a light one.
    const QColor background = palette().color(QPalette::Window);
    const QColor active = ReadableColour(kActiveCaption, background, kReadableContrast);
    const QColor inactive = ReadableColour(kInactiveCaption, background, kTextContrast);
    Paint(Avail_Label, cryptedActive_ ? inactive : active);
    Paint(Crypted_Label, cryptedActive_ ? active : inactive);
}

void TMainWin::Source_ListViewEnter()
{
    ShowActiveList(false);
}

void TMainWin::Crypted_ListViewEnter()
{
    ShowActiveList(true);
}

// ---- Drag and drop: only from one list onto the other

bool TMainWin::Source_ListViewDragOver(const QObject* source) const
{
    return Crypted_ListView->Owns(source);
}

bool TMainWin::Crypted_ListViewDragOver(const QObject* source) const
{
    return Source_ListView->Owns(source);
}

// The work starts once the drag has ended, not inside the drop.
void TMainWin::Source_ListViewDragDrop(const QObject* source)
{
    if (!Source_ListViewDragOver(source)) return;
    QMetaObject::invokeMethod(this, &TMainWin::DecrFileList, Qt::QueuedConnection);
}

void TMainWin::Crypted_ListViewDragDrop(const QObject* source)
{
    if (!Crypted_ListViewDragOver(source)) return;
    QMetaObject::invokeMethod(this, &TMainWin::EncrFileList, Qt::QueuedConnection);
}

// ---- Pop-up menus

void TMainWin::Encrypt1Click()
{
    EncrFileList();
}

void TMainWin::Decrypt1Click()
{
    DecrFileList();
}

void TMainWin::Verify2Click()
{
    if (RefuseWhileBusy()) return;
    CheckFileList(false);
}

void TMainWin::ChangePassword2Click()
{
    if (RefuseWhileBusy()) return;
    CheckFileList(true);
}

void TMainWin::Open1Click()
{
    ProcessCmd(QStringLiteral("open"));
}

void TMainWin::Print1Click()
{
    ProcessCmd(QStringLiteral("print"));
}
