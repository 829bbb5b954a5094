// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FocusRing.h"

#include "app/ReadableColours.h"

#include <QApplication>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace {

// What a mark that is not text needs against its background to be seen.
constexpr double kMarkContrast = 3.0;
constexpr int kRingWidth = 2;

} // namespace

TKV_FocusRing::TKV_FocusRing(std::vector<QWidget*> views, QWidget* parent)
    : QFocusFrame(parent), views_(std::move(views))
{
    setObjectName(QStringLiteral("Focus_Ring"));
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FocusChanged(now); });
}

void TKV_FocusRing::FocusChanged(QWidget* now)
{
    QWidget* ringed = nullptr;
    for (QWidget* view : views_) {
        if (now != nullptr && (now == view || view->isAncestorOf(now))) ringed = view;
    }
    setWidget(ringed);
}

QColor TKV_FocusRing::RingColour() const
{
    const QColor highlight = palette().color(QPalette::Highlight);
    return ContrastRatio(highlight, palette().color(QPalette::Window)) >= kMarkContrast
               ? highlight
               : palette().color(QPalette::WindowText);
}

void TKV_FocusRing::paintEvent(QPaintEvent*)
{
    if (widget() == nullptr) return;
    // The frame reaches around the view by the style's focus margins; the ring takes the outer part,
    // outside the view.
    QPainter painter(this);
    QPen pen(RingColour(), kRingWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const int half = kRingWidth / 2;
    painter.drawRect(rect().adjusted(half, half, -half, -half));
}
