// SPDX-License-Identifier: GPL-3.0-or-later
// The program entry: the main window, then every dialog once, then the message loop.
#include "Forms.h"
#include "MainWin.h"
#include "SecretArguments.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    // First of all: the process list shows the command line without its passwords from here on.
    ProcessArguments process(argc, argv);
    QApplication application(process.Argc(), process.Argv());
    QApplication::setApplicationName(QStringLiteral("kelvane"));
    QApplication::setDesktopFileName(QStringLiteral("kelvane"));
    // A session without a desktop names only the bare icon theme, which has no file-type icons; the
    // common desktop theme stands in for what it lacks, where it is installed.
    if (QIcon::fallbackThemeName() == QStringLiteral("hicolor")) QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));

    TMainWinSetup setup;
    // The window's list holds the only copy of a password's text, which it takes out at once.
    setup.Arguments = process.TakeArguments();

    TMainWin mainWin(std::move(setup));
    CreateForms(mainWin);
    mainWin.show();
    return QApplication::exec();
}
