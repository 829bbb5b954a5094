// SPDX-License-Identifier: GPL-3.0-or-later
// Every dialog of the program, message boxes included, opens centred on the window it belongs to and
// wholly on the screen that shows that window: a dialog placed only by its own size and the screen's
// centre can end up partly off the screen, where its buttons cannot be reached.
#pragma once

#include <QObject>

class TKV_DialogPlacement : public QObject
{
    Q_OBJECT

public:
    // Watches the application's dialogs as they are shown.
    explicit TKV_DialogPlacement(QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
