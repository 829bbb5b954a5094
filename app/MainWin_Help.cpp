// SPDX-License-Identifier: GPL-3.0-or-later
// TMainWin: the help pages in the program's help window, and handing files and addresses to the
// desktop's default handlers.
#include "app/MainWin.h"

#include "app/Help.h"
#include "app/HelpWindow.h"
#include "app/Messages.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

void TMainWin::ShowHelpContext(int context)
{
    LastHelpContext = context;
    const QUrl url = HelpUrl(context);
    if (!QFileInfo::exists(url.toLocalFile())) {
        ui_->ErrorBox(QString::fromUtf8(kNoSuchFileToOpenMessage).arg(QDir::toNativeSeparators(url.toLocalFile())));
        return;
    }
    if (Help_Window == nullptr) {
        Help_Window = new THelpWindow(this);
        Help_Window->OpenElsewhere = [this](const QUrl& address) { OpenWithDefaultHandler(address); };
    }
    Help_Window->ShowPage(url);
}

QUrl TMainWin::HelpUrl(int context) const
{
    // Settings copied from another installation, or from a build tree since removed, may name pages
    // that are not there; the pages beside the program serve then.
    return HelpPageUrl(LocateHelpFile(HelpFile, InstalledHelpCandidates()), context);
}

bool TMainWin::OpenWithDefaultHandler(const QUrl& url)
{
    const QString shown = url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toDisplayString();
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) {
        ui_->ErrorBox(QString::fromUtf8(kNoSuchFileToOpenMessage).arg(shown));
        return false;
    }
    if (ui_->OpenUrl(url)) return true;
    ui_->ErrorBox(QString::fromUtf8(kNoHandlerMessage).arg(shown));
    return false;
}
