// SPDX-License-Identifier: GPL-3.0-or-later
// The program entry: "--help" and "--version" answered at once; a command line handed to the user's
// window when one runs; else the main window, then every dialog once, then the message loop.
#include "app/Forms.h"
#include "app/MainWin.h"
#include "app/SecretArguments.h"
#include "app/SingleInstance.h"
#include "app/Usage.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

int main(int argc, char* argv[])
{
    // First of all: the process list shows the command line without its passwords from here on.
    ProcessArguments process(argc, argv);
    if (const int status = AnswerInformationSwitch(process.Argc(), process.Argv(), stdout); status >= 0) return status;

    // One window per user: a later start hands its command line over and ends with the window's answer.
    TKV_InstanceClaim claim(InstancePlace());
    {
        const QByteArray workingDirectory = QDir::currentPath().toLocal8Bit();
        std::vector<std::string> handed =
            ArgumentsForHandOver(process.Argc(), process.Argv(), workingDirectory.toStdString());
        int handedStatus = 1;
        const bool taken = claim.HandOver(handed, handedStatus);
        WipeArguments(handed);
        if (taken) return handedStatus;
    }

    QApplication application(process.Argc(), process.Argv());
    QApplication::setApplicationName(QStringLiteral("kelvane"));
    QApplication::setDesktopFileName(QStringLiteral("org.kelvane.kelvane"));
    // A session without a desktop names only the bare icon theme, which has no file-type icons; the
    // common desktop theme stands in for what it lacks, where it is installed.
    if (QIcon::fallbackThemeName() == QStringLiteral("hicolor")) QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));

    TMainWinSetup setup;
    // The window's list holds the only copy of a password's text, which it takes out at once.
    setup.Arguments = process.TakeArguments();

    TMainWin mainWin(std::move(setup));
    TKV_InstanceServer server([&mainWin](QStringList handed, std::function<void(char)> answer) {
        mainWin.TakeHandedCommandLine(std::move(handed), [answer](int status) {
            answer(status == 0 ? kAnswerAllProcessed : status < 0 ? kAnswerNotTaken : kAnswerNotAll);
        });
    });
    // Without a socket (no private folder, or none could be made) this window simply serves itself.
    if (claim.Place().Valid()) server.Listen(QString::fromLocal8Bit(claim.Place().Socket.c_str()));
    claim.Listening();

    CreateForms(mainWin);
    mainWin.show();
    const int status = QApplication::exec();
    // A start that handed its command line to a window now closing opens a window of its own.
    server.Close();
    mainWin.GiveBackHandedCommandLines();
    return std::max(status, mainWin.CommandLineExitStatus);
}
