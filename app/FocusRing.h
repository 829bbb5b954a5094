// SPDX-License-Identifier: GPL-3.0-or-later
// A ring around the list or tree that has the keyboard focus. The desktop's styles show the focus in
// an item view only on its current entry, and a selection looks the same with or without the focus:
// in an empty list, or with entries selected in both lists and the tree, the keyboard's place could
// not be seen.
#pragma once

#include <QFocusFrame>

#include <vector>

class TKV_FocusRing : public QFocusFrame
{
    Q_OBJECT

public:
    // Rings `views` when one of them, or a widget inside one of them, takes the focus.
    TKV_FocusRing(std::vector<QWidget*> views, QWidget* parent);

    // The colour it is drawn in: the palette's highlight, or its text colour where the highlight would
    // not stand out from the window.
    QColor RingColour() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void FocusChanged(QWidget* now);

    std::vector<QWidget*> views_;
};
