// SPDX-License-Identifier: GPL-3.0-or-later
// Encrypting, decrypting and deleting one file: their texts. "%s" stands for
// a name or a path; the grammar is the program's own.
#pragma once

#include "qtcommon/QtPaths.h"

#include <QString>

inline constexpr char kFileNotFoundMessage[] = "File %s not found.";
inline constexpr char kOverwriteCryptedQuestion[] = "File %s already exist in the list of encrypted files. Overwrite?";
inline constexpr char kOverwritePlainQuestion[] =
    "File %s already exist in the list of non encrypted files. Overwrite?";
inline constexpr char kEncryptingStatus[] = "Encrypting file %s ...";
inline constexpr char kDecryptingStatus[] = "Decrypting file %s ...";
inline constexpr char kVerifyingStatus[] = "Verifying file %s ...";
inline constexpr char kRekeyingStatus[] = "Changing the password of file %s ...";
inline constexpr char kIntactMessage[] =
    "File %s is intact: the password opens it and its data matches its checksum. Nothing was written.";
// "%m": the method the container is now encrypted with.
inline constexpr char kPasswordChangedStatus[] = "The password of file %s has been changed; it is encrypted with %m.";
inline constexpr char kNewPasswordNotSavedMessage[] =
    "File %s has its new password, but it could not be saved in the password database, which still holds the "
    "old one. Keep the new password in mind.";
inline constexpr char kPlainNotRemovedMessage[] = "Unable to delete file %s from the list of non encrypted files.";
inline constexpr char kCryptedNotRemovedMessage[] = "Unable to delete file %s from the list of encrypted files.";
inline constexpr char kWipingStatus[] = "Wiping out the file %s ...";
inline constexpr char kDeletingStatus[] = "Deleting the file %s ...";
inline constexpr char kNotDeletedMessage[] = "Unable to delete file %s .";
inline constexpr char kWorkDoneStatus[] = "Idle.";
inline constexpr char kPasswordNotSavedNotEncryptedMessage[] =
    "The password for %s cannot be saved in the database of passwords, so the file was not encrypted.";
inline constexpr char kPasswordNotSavedPlainKeptMessage[] =
    "The password for %s could not be saved in the database of passwords. The file was encrypted, but the "
    "plain file was kept, so that the file can still be opened without that password.";
inline constexpr char kExecutingAppStatus[] = "Executing associated application...";
inline constexpr char kUnableToShellMessage[] = "Unable to shell the respective application for the file %s .";
inline constexpr char kEncryptAgainCaption[] = "Encrypt again now";
inline constexpr char kStillOpenTip[] =
    "These decrypted files were handed to an application that may still show them. Close them there, then "
    "encrypt them again:";
inline constexpr char kLeftClosedMessage[] =
    "%1 of the files to open were left encrypted: no more than %2 files can be open in their applications at once.";
// Followed by the names, one a line.
inline constexpr char kLeftoversQuestion[] =
    "The application that had %s open left these plain copies of it beside it. Wipe them now?";
inline constexpr char kLeftPlainQuestion[] =
    "Kelvane ended while these files were open in their applications, and they are still decrypted. Encrypt them "
    "again now?\n\n\"Yes\" encrypts them again, \"No\" leaves them decrypted, \"Cancel\" asks again at the next start.";

// `pattern` with its first "%s" replaced by `text`, taken literally (a name may hold "%1").
inline QString WithName(QString pattern, const QString& text)
{
    const qsizetype at = pattern.indexOf(QStringLiteral("%s"));
    if (at >= 0) pattern.replace(at, 2, text);
    return pattern;
}

inline QString WithName(const char* pattern, const QString& text)
{
    return WithName(QString::fromUtf8(pattern), text);
}
