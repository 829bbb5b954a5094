// SPDX-License-Identifier: GPL-3.0-or-later
// What screen readers say about the program's controls: the accessible names and, where a name alone
// does not tell what happens, the descriptions, of the main window and of every dialog, in one place.
// The captions the user sees stay the program's own; these texts are only read out. Kept with the
// lowest layer that has widgets, so that every dialog reaches them.
#pragma once

#include <QString>
#include <QWidget>

// Gives `widget` its name and, when there is one, its description.
inline void SetAccessible(QWidget* widget, const char* name, const char* description = nullptr)
{
    widget->setAccessibleName(QString::fromUtf8(name));
    if (description != nullptr) widget->setAccessibleDescription(QString::fromUtf8(description));
}

// ---- Main window

inline constexpr char kAccToolBar[] = "Tool bar";
// The tool bar's buttons are named by their commands' texts (their hints); these say what they do.
inline constexpr char kAccEncryptDescription[] = "Encrypts the files selected in the list Available for encryption";
inline constexpr char kAccDecryptDescription[] = "Decrypts the files selected in the list Crypted files";
inline constexpr char kAccMasterPwdExpireDescription[] =
    "Forgets the master password; the password database asks for it again when it is next used";
inline constexpr char kAccPwdExpireDescription[] =
    "Forgets the password held for the session; the next file asks for a password again";
inline constexpr char kAccStopDescription[] = "Stops the work under way";
inline constexpr char kAccHelpDescription[] = "Opens the help";
inline constexpr char kAccEncryptAgainDescription[] =
    "Encrypts again the decrypted files that were handed to an application which may still show them";
inline constexpr char kAccToolBarMore[] = "More commands";
inline constexpr char kAccToolBarMoreDescription[] = "Shows the tool bar's commands that the window has no room for";

inline constexpr char kAccDrive[] = "Drive";
inline constexpr char kAccDriveDescription[] = "The drive whose folders the tree shows";
inline constexpr char kAccDrives[] = "Drives";
inline constexpr char kAccFolders[] = "Folders";
inline constexpr char kAccFoldersDescription[] =
    "The files of the folder chosen here are listed on the right; the Menu key or Shift+F10 offers Encrypt All "
    "and Decrypt All";
// The lists are named as the captions above them read.
inline constexpr char kAccPlainList[] = "Available for encryption";
inline constexpr char kAccPlainListDescription[] =
    "Enter encrypts the selected files, Delete wipes them; the Menu key or Shift+F10 offers more";
inline constexpr char kAccCryptedList[] = "Crypted files";
inline constexpr char kAccCryptedListDescription[] =
    "Enter decrypts the selected files, Delete deletes them; the Menu key or Shift+F10 offers more";
// The list that last had the focus is the one Encrypt or Decrypt works on; its caption is shown in
// another colour and the lock above it highlighted. Said in words as well:
inline constexpr char kAccActiveListSuffix[] = ", active list";
inline constexpr char kAccActiveListDescription[] = "The active list. ";
inline constexpr char kAccOpenLock[] = "Open lock";
inline constexpr char kAccOpenLockHighlighted[] = "Open lock, highlighted: the list below is the active list";
inline constexpr char kAccClosedLock[] = "Closed lock";
inline constexpr char kAccClosedLockHighlighted[] = "Closed lock, highlighted: the list below is the active list";
inline constexpr char kAccPlainProgress[] = "Progress of the plain file";
inline constexpr char kAccPlainProgressDescription[] =
    "Empties while a file is encrypted, fills while one is decrypted";
inline constexpr char kAccCryptedProgress[] = "Progress of the crypted file";
inline constexpr char kAccCryptedProgressDescription[] =
    "Fills while a file is encrypted, empties while one is decrypted";

inline constexpr char kAccStatusBars[] = "Status bars";
inline constexpr char kAccTimeStatistics[] = "Elapsed, remaining and throughput";
inline constexpr char kAccAmountStatistics[] = "Estimated, done and size";
inline constexpr char kAccStatusLine[] = "Status line";
inline constexpr char kAccMethodPanel[] = "Default encryption method";
inline constexpr char kAccDesButton[] = "DES";
inline constexpr char kAccDesDescription[] = "Makes DES (56 bit, CBC) the method new files are encrypted with";
inline constexpr char kAccTripleDesButton[] = "Triple DES";
inline constexpr char kAccTripleDesDescription[] =
    "Makes Triple DES (EDE3, 3 x 56 bit, outer CBC) the method new files are encrypted with";
inline constexpr char kAccIdeaButton[] = "IDEA";
inline constexpr char kAccIdeaDescription[] = "Makes IDEA (128 bit, CBC) the method new files are encrypted with";

// ---- Password prompts and the master password dialog

inline constexpr char kAccPassword[] = "Password";
inline constexpr char kAccPasswordAgain[] = "Password again";
inline constexpr char kAccPasswordAgainDescription[] = "The same password once more, to check it";
inline constexpr char kAccPromptMethods[] = "Encryption methods";
inline constexpr char kAccSubmitDescription[] = "Checks the password and goes on";
inline constexpr char kAccSkipFileDescription[] = "Skips this file";
inline constexpr char kAccSkipListDescription[] = "Skips this file and the rest of the list";
inline constexpr char kAccMasterPassword[] = "Master password";
inline constexpr char kAccMasterPasswordAgain[] = "Master password again";
inline constexpr char kAccNotNowDescription[] = "The password database is not used this time";
inline constexpr char kAccNotAtAllDescription[] =
    "Switches the password database off until it is switched on again in the preferences";

// ---- Preferences

inline constexpr char kAccPwdMinutes[] = "Password expires in minutes";
inline constexpr char kAccMasterPwdMinutes[] = "Master password expires in minutes";
inline constexpr char kAccMinutesDescription[] = "0 to 600; 0: never";
inline constexpr char kAccPwdNever[] = "Password never expires";
inline constexpr char kAccMasterPwdNever[] = "Master password never expires";
inline constexpr char kAccNeverDescription[] = "Sets the minutes to 0";
inline constexpr char kAccKeyFilePath[] = "Path to key file";
inline constexpr char kAccSetPathDescription[] = "Chooses the key file in a file dialog";

// ---- Stored passwords

inline constexpr char kAccStoredNames[] = "Files with stored passwords";
inline constexpr char kAccRemoveDescription[] = "Removes the stored passwords of the selected files, after asking";
inline constexpr char kAccRemoveMissingDescription[] =
    "Removes the stored passwords of files that no longer exist, after asking";

// ---- Delete confirmation

inline constexpr char kAccDeleteDescription[] = "Deletes this file";
inline constexpr char kAccDeleteAllDescription[] = "Deletes this file and the rest of the selection without asking";
inline constexpr char kAccKeepDescription[] = "Keeps this file and goes on with the next";
inline constexpr char kAccKeepAllDescription[] = "Keeps this file and the rest of the selection";

// ---- Tip of the day, About, the drive-not-ready dialog, the help window

inline constexpr char kAccTip[] = "Tip";
inline constexpr char kAccNextTipDescription[] = "Shows another tip";
inline constexpr char kAccMoreInfoDescription[] = "Opens the help about this tip";
inline constexpr char kAccOtherDriveDescription[] = "Another drive to use";
inline constexpr char kAccHelpPage[] = "Help page";
inline constexpr char kAccBack[] = "Back";
inline constexpr char kAccForward[] = "Forward";
inline constexpr char kAccOpenInBrowserDescription[] = "Opens this page in the desktop's web browser";
