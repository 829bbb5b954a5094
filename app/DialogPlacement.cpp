// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DialogPlacement.h"

#include "passwords/gui/PasswordDialogs.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>

TKV_DialogPlacement::TKV_DialogPlacement(QObject* parent) : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool TKV_DialogPlacement::eventFilter(QObject* watched, QEvent* event)
{
    // Placed before the dialog reaches the screen, at the size it has then; and once more when it has
    // settled its size, which a message box does only while it is being shown.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog != nullptr && dialog->isWindow()) {
            PlaceDialog(*dialog);
            QPointer<QDialog> shown(dialog);
            QMetaObject::invokeMethod(
                dialog,
                [shown] {
                    if (shown && shown->isVisible()) PlaceDialog(*shown);
                },
                Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}
