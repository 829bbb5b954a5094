// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StatusBar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHelpEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>
#include <qdrawutil.h>

#include <algorithm>

namespace {
constexpr int kDefaultPanelWidth = 100;
constexpr int kTextIndent = 4;
constexpr int kMinHeight = 20;

// One panel as a screen reader finds it: a text reading what the panel shows, label and value together
// ("Elapsed: 00m:01s", the status line's message).
class TKV_StatusPanelAccessible : public QAccessibleInterface
{
public:
    TKV_StatusPanelAccessible(TKV_StatusBar* bar, int panel) : bar_(bar), panel_(panel) {}

    bool isValid() const override { return !bar_.isNull() && panel_ < bar_->PanelCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return isValid() ? bar_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(bar_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? bar_->PanelText(panel_).trimmed() : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid()) return {};
        const QRect panel = bar_->PanelRect(panel_);
        return {bar_->mapToGlobal(panel.topLeft()), panel.size()};
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        state.invisible = !isValid() || !bar_->isVisible();
        return state;
    }

private:
    QPointer<TKV_StatusBar> bar_;
    int panel_;
};

// The bar: a status bar whose children are its panels.
class TKV_StatusBarAccessible : public QAccessibleWidget
{
public:
    explicit TKV_StatusBarAccessible(TKV_StatusBar* bar) : QAccessibleWidget(bar, QAccessible::StatusBar) {}
    ~TKV_StatusBarAccessible() override
    {
        for (QAccessible::Id id : std::as_const(panels_))
            if (id != 0) QAccessible::deleteAccessibleInterface(id);
    }
    TKV_StatusBarAccessible(const TKV_StatusBarAccessible&) = delete;
    TKV_StatusBarAccessible& operator=(const TKV_StatusBarAccessible&) = delete;

    int childCount() const override { return Bar()->PanelCount(); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount()) return nullptr;
        if (panels_.size() < childCount()) panels_.resize(childCount());
        if (panels_[index] == 0)
            panels_[index] = QAccessible::registerAccessibleInterface(new TKV_StatusPanelAccessible(Bar(), index));
        return QAccessible::accessibleInterface(panels_[index]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (int i = 0; i < panels_.size(); ++i)
            if (panels_[i] != 0 && QAccessible::accessibleInterface(panels_[i]) == child) return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint at = Bar()->mapFromGlobal(QPoint(x, y));
        if (!Bar()->rect().contains(at)) return nullptr;
        const int panel = Bar()->PanelAt(at.x());
        return panel >= 0 ? child(panel) : nullptr;
    }

private:
    TKV_StatusBar* Bar() const { return static_cast<TKV_StatusBar*>(widget()); }

    mutable QVector<QAccessible::Id> panels_;
};

QAccessibleInterface* StatusBarInterface(const QString& className, QObject* object)
{
    if (className == QLatin1String("TKV_StatusBar") && object != nullptr && object->isWidgetType())
        return new TKV_StatusBarAccessible(static_cast<TKV_StatusBar*>(object));
    return nullptr;
}

} // namespace

TKV_StatusBar::TKV_StatusBar(int panels, QWidget* parent) : QWidget(parent)
{
    static const bool accessible = [] {
        QAccessible::installFactory(&StatusBarInterface);
        return true;
    }();
    (void)accessible;
    for (int i = 0; i < panels; ++i) {
        texts_.append(QString());
        widths_.append(kDefaultPanelWidth);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TKV_StatusBar::SetPanelText(int panel, const QString& text)
{
    if (panel < 0 || panel >= PanelCount()) return;
    // The status line's bounce-in frames differ only in their leading spaces: a screen reader hears the
    // message once.
    const bool newText = texts_[panel].trimmed() != text.trimmed();
    texts_[panel] = text;
    if (showTips_) setToolTip(text.trimmed());
    update();
    if (newText && QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        changed.setChild(panel);
        QAccessible::updateAccessibility(&changed);
    }
    emit PanelTextSet(panel, text);
}

void TKV_StatusBar::SetPanelWidth(int panel, int width)
{
    if (panel < 0 || panel >= PanelCount()) return;
    widths_[panel] = std::max(0, width);
    updateGeometry();
    update();
}

QSize TKV_StatusBar::sizeHint() const
{
    int width = 0;
    for (int w : widths_)
        width += w;
    return {width, std::max(kMinHeight, fontMetrics().height() + 6)};
}

QSize TKV_StatusBar::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

QVector<QRect> TKV_StatusBar::PanelRects() const
{
    // A bar narrower than its panels shows all of them, each narrowed in proportion, rather than
    // cutting off the last ones.
    int total = 0;
    for (int w : widths_)
        total += w;
    const double scale = total > this->width() && total > 0 ? double(this->width()) / total : 1.0;
    QVector<QRect> rects;
    int x = 0;
    for (int i = 0; i < PanelCount(); ++i) {
        const bool last = i == PanelCount() - 1;
        const int width = last ? std::max(0, this->width() - x) : static_cast<int>(widths_[i] * scale);
        rects.append(QRect(x, 0, width - 2, height()));
        x += width;
    }
    return rects;
}

int TKV_StatusBar::PanelAt(int x) const
{
    const QVector<QRect> rects = PanelRects();
    for (int i = 0; i < rects.size(); ++i)
        if (x >= rects[i].left() && x < rects[i].left() + rects[i].width() + 2) return i;
    return -1;
}

bool TKV_StatusBar::event(QEvent* event)
{
    // A statistics panel cut short by a narrow band shows its whole text under the mouse.
    if (event->type() == QEvent::ToolTip && !showTips_) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int panel = PanelAt(help->pos().x());
        const QString text = panel >= 0 ? texts_[panel].trimmed() : QString();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}

void TKV_StatusBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QVector<QRect> rects = PanelRects();
    for (int i = 0; i < rects.size(); ++i) {
        const QRect& panel = rects[i];
        qDrawShadePanel(&painter, panel, palette(), true, 1);
        const QRect textRect = panel.adjusted(kTextIndent, 1, -kTextIndent, -1);
        const QString shown = fontMetrics().elidedText(texts_[i], Qt::ElideRight, textRect.width());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
}
