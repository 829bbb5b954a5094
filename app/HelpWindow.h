// SPDX-License-Identifier: GPL-3.0-or-later
// The help window: the installed help pages shown by the program itself, so that help works without a
// browser or with one that fails. Links between the pages and to their anchors are followed here, with
// back and forward; "Open in browser" hands the page to the desktop for those who prefer it, and so do
// links to anything but a local page.
#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

class QPushButton;
class QTextBrowser;

class THelpWindow : public QWidget
{
    Q_OBJECT

public:
    explicit THelpWindow(QWidget* parent = nullptr);

    // Hands an address to the desktop ("Open in browser", a link outside the pages).
    std::function<void(const QUrl&)> OpenElsewhere;

    // Shows the page `url` at its anchor, in front of the window that asked; when a modal dialog is open
    // the help window is modal over it, so that it can be read and scrolled.
    void ShowPage(const QUrl& url);
    // The page and anchor shown.
    QUrl Page() const;

    QTextBrowser* Help_Browser = nullptr;
    QPushButton* Back_Button = nullptr;
    QPushButton* Forward_Button = nullptr;
    QPushButton* Contents_Button = nullptr;
    QPushButton* Browser_Button = nullptr;
    QPushButton* Close_Button = nullptr;

private:
    void LinkClicked(const QUrl& url);
    void ShowTitle();

    QUrl contents_;
};
