// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/HelpWindow.h"

#include "passwords/gui/AccessibleNames.h"
#include "passwords/gui/PasswordDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

const char kHelpCaption[] = "Kelvane Help";

QPushButton* Button(const char* name, const char* text, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

} // namespace

THelpWindow::THelpWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("THelpWindow"));
    setWindowTitle(QString::fromLatin1(kHelpCaption));
    Back_Button = Button("Back_Button", "< &Back", this);
    Forward_Button = Button("Forward_Button", "&Forward >", this);
    Contents_Button = Button("Contents_Button", "&Contents", this);
    Browser_Button = Button("Browser_Button", "Open in &browser", this);
    Close_Button = Button("Close_Button", "Close", this);
    Help_Browser = new QTextBrowser(this);
    Help_Browser->setObjectName(QStringLiteral("Help_Browser"));
    SetAccessible(Help_Browser, kAccHelpPage);
    // Read without the arrows their captions draw.
    SetAccessible(Back_Button, kAccBack);
    SetAccessible(Forward_Button, kAccForward);
    Browser_Button->setAccessibleDescription(QString::fromUtf8(kAccOpenInBrowserDescription));
    // Links are followed here only when they lead to a page of the help; see LinkClicked.
    Help_Browser->setOpenLinks(false);
    Back_Button->setEnabled(false);
    Forward_Button->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Back_Button);
    buttons->addWidget(Forward_Button);
    buttons->addWidget(Contents_Button);
    buttons->addStretch(1);
    buttons->addWidget(Browser_Button);
    buttons->addWidget(Close_Button);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(Help_Browser, 1);
    resize(720, 540);

    connect(Back_Button, &QPushButton::clicked, Help_Browser, &QTextBrowser::backward);
    connect(Forward_Button, &QPushButton::clicked, Help_Browser, &QTextBrowser::forward);
    connect(Contents_Button, &QPushButton::clicked, this, [this] {
        if (contents_.isValid()) Help_Browser->setSource(contents_);
    });
    connect(Browser_Button, &QPushButton::clicked, this, [this] {
        if (OpenElsewhere) OpenElsewhere(Page());
        // A message about it stands over the main window; the help is still what the user reads.
        raise();
        activateWindow();
    });
    connect(Close_Button, &QPushButton::clicked, this, &QWidget::close);
    connect(Help_Browser, &QTextBrowser::backwardAvailable, Back_Button, &QWidget::setEnabled);
    connect(Help_Browser, &QTextBrowser::forwardAvailable, Forward_Button, &QWidget::setEnabled);
    connect(Help_Browser, &QTextBrowser::anchorClicked, this, &THelpWindow::LinkClicked);
    connect(Help_Browser, &QTextBrowser::sourceChanged, this, &THelpWindow::ShowTitle);
    // As in a browser: Alt+Left and Alt+Right go back and forward, Esc closes.
    connect(new QShortcut(QKeySequence::Back, this), &QShortcut::activated, Help_Browser, &QTextBrowser::backward);
    connect(new QShortcut(QKeySequence::Forward, this), &QShortcut::activated, Help_Browser, &QTextBrowser::forward);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
}

void THelpWindow::ShowPage(const QUrl& url)
{
    // The first page of the help, which "Contents" goes back to, lies beside every page.
    QUrl contents =
        QUrl::fromLocalFile(QFileInfo(url.toLocalFile()).absoluteDir().filePath(QStringLiteral("index.html")));
    contents_ = QFileInfo::exists(contents.toLocalFile()) ? contents : url.adjusted(QUrl::RemoveFragment);
    // Asked from a modal dialog, the help must not be blocked by it; once that dialog is closed, the
    // help must not block the window in turn.
    QWidget* modal = QApplication::activeModalWidget();
    const Qt::WindowModality modality = modal != nullptr && modal != this ? Qt::ApplicationModal : Qt::NonModal;
    if (windowModality() != modality) {
        hide();
        setWindowModality(modality);
    }
    if (auto* dialog = qobject_cast<QDialog*>(modal); dialog != nullptr && modality == Qt::ApplicationModal) {
        connect(
            dialog, &QDialog::finished, this,
            [this] {
                if (windowModality() == Qt::NonModal) return;
                const bool shown = isVisible();
                hide();
                setWindowModality(Qt::NonModal);
                if (shown) show();
            },
            Qt::SingleShotConnection);
    }
    if (!isVisible()) PlaceDialog(*this);
    Help_Browser->setSource(url);
    // The same page again with another anchor does not load it anew; the anchor is sought all the same.
    if (url.hasFragment()) Help_Browser->scrollToAnchor(url.fragment());
    show();
    raise();
    activateWindow();
    Help_Browser->setFocus();
}

QUrl THelpWindow::Page() const
{
    return Help_Browser->source();
}

void THelpWindow::LinkClicked(const QUrl& url)
{
    const QUrl target = Help_Browser->source().resolved(url);
    if (target.isLocalFile() && target.toLocalFile().endsWith(QStringLiteral(".html"), Qt::CaseInsensitive)) {
        Help_Browser->setSource(target);
        if (target.hasFragment()) Help_Browser->scrollToAnchor(target.fragment());
        return;
    }
    if (OpenElsewhere) OpenElsewhere(target);
}

void THelpWindow::ShowTitle()
{
    // The pages' titles name the program's help themselves.
    const QString title = Help_Browser->documentTitle();
    setWindowTitle(title.isEmpty() ? QString::fromLatin1(kHelpCaption) : title);
}
