// SPDX-License-Identifier: GPL-3.0-or-later
// TMainWin: the two password prompts and the batch boundary of password expiry.
#include "app/MainWin.h"

#include "engine/SecureZero.h"
#include "engine/container/Container.h"
#include "engine/container/Keys.h"
#include "engine/container/TKV_Pwd.h"
#include "passwords/TKV_PwdTable.h"
#include "passwords/gui/PromptRules.h"
#include "passwords/gui/TPasswordPrompt.h"
#include "qtcommon/QtPaths.h"
#include "windowcore/TKV_DirCryptor.h"
#include "windowcore/TKV_PrgState.h"

#include <QFile>
#include <QFontMetrics>
#include <QLabel>

namespace {

// The file as the prompt's heading shows it: the directory shortened to the dialog's width, and a very
// long name shortened in its middle, so that the prompt never grows wider than a screen.
QString PromptFileLabel(const TPasswordPrompt& dialog, const QString& directory, const QString& name)
{
    const QFontMetrics metrics = dialog.FName_Label->fontMetrics();
    const QString shortened = ShortenDirectory(directory, metrics, dialog.DirectoryWidth());
    return JoinQPath(shortened, metrics.elidedText(name, Qt::ElideMiddle, 2 * dialog.DirectoryWidth()));
}

void Wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty()) SecureZero(bytes.data(), static_cast<std::size_t>(bytes.size()));
    bytes.clear();
}

// A password for the session, or for the list the file belongs to, serves without asking.
bool HeldForListOrSession(const TKV_Pwd& pwd)
{
    return pwd.Entered && (pwd.OnePassword || pwd.OneForList);
}

// What both prompts show alike: the file, and whether one password may serve the rest of the list.
TKV_PromptSetup PromptSetupFor(const TMainWin& w, const TPasswordPrompt& dialog, const QString& name)
{
    TKV_PromptSetup setup;
    setup.Name = name;
    setup.FileLabel = PromptFileLabel(dialog, w.DirCryptor->Directory, name);
    // Inside Encrypt All and Decrypt All the list is the whole run, however few files this directory has.
    setup.OneForListEnabled =
        !w.Pwd->OnePassword && (w.DirCryptor->Files.size() > 1 || w.PrgState->Busy.Contains(psDirectory));
    setup.OneForListChecked = setup.OneForListEnabled && w.OnePerList;
    setup.CancelAllShown = dialog.CancelAllShown();
    return setup;
}

// Shows the prompt. An accepted password goes, scrambled, into the engine object with its expiry,
// and the list choice is kept; the typed copy is wiped on every path.
int AskForFilePassword(TMainWin& w, TPasswordPrompt& dialog, const TKV_PromptSetup& setup, TKV_PromptAnswer& answer)
{
    const int result = w.Interaction().PasswordPrompt(dialog, setup, answer);
    if (result != prAccepted) {
        Wipe(answer.Password);
        return result;
    }
    w.Pwd->SetPassword(std::string_view(answer.Password.constData(), static_cast<std::size_t>(answer.Password.size())));
    Wipe(answer.Password);
    PasswordAccepted(*w.Pwd, w.Pwd->OnePassword, w.PwdControls);
    w.Pwd->OneForList = answer.OneForList;
    return result;
}

} // namespace

int TMainWin::PromptToEncrypt(const QString& name)
{
    if (HeldForListOrSession(*Pwd)) return prAccepted;
    if (Forms.Encrypt == nullptr) return prSkip;

    TKV_PromptSetup setup = PromptSetupFor(*this, *Forms.Encrypt, name);
    const char* method = MethodName(DefaultMethod);
    setup.MethodText = QString::fromLatin1(method != nullptr ? method : "-");
    // A method code beyond the known ones (an edited setting) gets the widest rule.
    const PasswordLimits limits = PasswordLimits::ForEncryption(DefaultMethod);
    setup.EnterText = EnterText(limits);
    setup.MaxChars = static_cast<int>(limits.MaxBytes);
    setup.SaveEnabled = PwdTable->Master.Store;
    setup.SaveChecked = setup.SaveEnabled;

    TKV_PromptAnswer answer;
    const int result = AskForFilePassword(*this, *Forms.Encrypt, setup, answer);
    if (result != prAccepted) return result;
    PrgState->SavePassword = answer.SavePassword;
    ApplyExpiryControls();
    return prAccepted;
}

int TMainWin::PromptToDecrypt(const QString& name)
{
    if (HeldForListOrSession(*Pwd)) return prAccepted;
    if (Forms.Decrypt == nullptr) return prSkip;

    TKV_PromptSetup setup = PromptSetupFor(*this, *Forms.Decrypt, name);
    // The container the entry stands for, whatever the letter case of its extension.
    const QString container = JoinQPath(DirCryptor->Directory, CryptedFileName(name));
    const ContainerInfo info = ReadContainerInfo(FsPath(container));
    setup.MethodText = QString::fromLatin1(info.tag);
    // The heading names the range of the file's method (the widest when it names none); the entry
    // takes any password up to the longest key.
    setup.EnterText = EnterText(PasswordLimits::ForEncryption(info.method));
    setup.MaxChars = static_cast<int>(PasswordLimits::ForDecryption().MaxBytes);

    TKV_PromptAnswer answer;
    const int result = AskForFilePassword(*this, *Forms.Decrypt, setup, answer);
    if (result != prAccepted) return result;
    ApplyExpiryControls();
    return prAccepted;
}

int TMainWin::PromptForNewPassword(const QString& name, TKV_Pwd& fresh, int& method)
{
    if (Forms.Encrypt == nullptr) return prSkip;
    TKV_PromptSetup setup = PromptSetupFor(*this, *Forms.Encrypt, name);
    // The session password is the old one; one new password may still serve the rest of the list.
    setup.OneForListEnabled = DirCryptor->Files.size() > 1;
    setup.OneForListChecked = setup.OneForListEnabled && OnePerList;
    // The container keeps its method unless the user chooses another here; an older method the user
    // cannot choose for new files is offered as it is, first.
    QList<int> codes = {kMethodIdea, kMethodDes, kMethodTripleDes};
    if (!codes.contains(method)) codes.prepend(method);
    for (const int code : codes) {
        const char* known = MethodName(code);
        const PasswordLimits limits = PasswordLimits::ForEncryption(code);
        setup.Methods.push_back({code, QString::fromLatin1(known != nullptr ? known : "-"), EnterText(limits),
                                 static_cast<int>(limits.MaxBytes)});
    }
    setup.Method = method;
    setup.MethodText = setup.Methods.front().Name;
    for (const TKV_PromptMethod& offered : setup.Methods)
        if (offered.Code == method) setup.MethodText = offered.Name;
    const PasswordLimits limits = PasswordLimits::ForEncryption(method);
    setup.EnterText = EnterText(limits);
    setup.MaxChars = static_cast<int>(limits.MaxBytes);
    setup.SaveEnabled = PwdTable->Master.Store;
    setup.SaveChecked = setup.SaveEnabled;

    TKV_PromptAnswer answer;
    const int result = Interaction().PasswordPrompt(*Forms.Encrypt, setup, answer);
    if (result != prAccepted) {
        Wipe(answer.Password);
        return result;
    }
    fresh.SetPassword(std::string_view(answer.Password.constData(), static_cast<std::size_t>(answer.Password.size())));
    Wipe(answer.Password);
    fresh.OneForList = answer.OneForList;
    PrgState->SavePassword = answer.SavePassword;
    if (answer.Method >= 0) method = answer.Method;
    return prAccepted;
}

void TMainWin::RevalidatePasswords()
{
    ::RevalidatePasswords(*Pwd, PwdTable->Master);
}
