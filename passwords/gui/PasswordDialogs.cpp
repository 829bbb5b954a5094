// SPDX-License-Identifier: GPL-3.0-or-later
#include "passwords/gui/PasswordDialogs.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

QLineEdit* PasswordEntry(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setEchoMode(QLineEdit::Password);
    edit->setMinimumWidth(220);
    return edit;
}

QPushButton* DialogButton(const char* name, const char* text, bool byDefault, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    // Enter presses the focused button, and the default one from anywhere else: a user who tabbed to
    // a Cancel button and pressed Enter means Cancel.
    button->setAutoDefault(true);
    button->setDefault(byDefault);
    return button;
}

QLabel* Italic(QLabel* label)
{
    QFont font = label->font();
    font.setItalic(true);
    label->setFont(font);
    return label;
}

namespace {

constexpr char kCentreOnScreen[] = "kelvaneCentreOnScreen";

} // namespace

void CentreOnScreen(QWidget& dialog)
{
    dialog.setProperty(kCentreOnScreen, true);
}

void PlaceDialog(QWidget& dialog)
{
    const QWidget* owner = dialog.parentWidget() != nullptr ? dialog.parentWidget()->window() : nullptr;
    const bool overOwner = owner != nullptr && owner != &dialog && owner->isVisible() && !owner->isMinimized();
    QScreen* screen = overOwner ? owner->screen() : dialog.screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect available = screen->availableGeometry();
    // The frame the window manager puts around the dialog is known only once it has been shown; until
    // then the owner's frame stands for it.
    QMargins frame;
    if (dialog.isVisible() && dialog.frameGeometry() != dialog.geometry()) {
        const QRect outer = dialog.frameGeometry();
        const QRect inner = dialog.geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    } else if (overOwner) {
        const QRect outer = owner->frameGeometry();
        const QRect inner = owner->geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    }
    // A dialog larger than the screen gets smaller where its layout allows.
    const QSize room = available.size().shrunkBy(frame);
    if (dialog.width() > room.width() || dialog.height() > room.height())
        dialog.resize(dialog.size().boundedTo(room).expandedTo(dialog.minimumSize()));
    QRect placed(QPoint(), dialog.size().grownBy(frame));
    placed.moveCenter(overOwner && !dialog.property(kCentreOnScreen).toBool() ? owner->frameGeometry().center()
                                                                              : available.center());
    // Then wholly on the screen; where it cannot be, its top left corner (title bar and first fields) is.
    if (placed.right() > available.right()) placed.moveRight(available.right());
    if (placed.bottom() > available.bottom()) placed.moveBottom(available.bottom());
    if (placed.left() < available.left()) placed.moveLeft(available.left());
    if (placed.top() < available.top()) placed.moveTop(available.top());
    dialog.move(placed.topLeft());
}

void ShowDialogError(QWidget* owner, const std::function<void(const QString&)>& sink, const QString& text)
{
    if (sink) {
        sink(text);
        return;
    }
    QMessageBox::critical(owner, QStringLiteral("Error"), text);
}

bool MoveToSecondEntry(QLineEdit* first, QLineEdit* second)
{
    if (second == nullptr || !first->hasFocus()) return false;
    second->setFocus();
    return true;
}

void TabInOrder(std::initializer_list<QWidget*> widgets)
{
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        if (widget == nullptr) continue;
        if (previous != nullptr) QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

void EmptyEntries(QLineEdit* first, QLineEdit* second)
{
    first->clear();
    if (second != nullptr) second->clear();
}
