/*
 * Paints a small rounded button whose look comes from two flags set through `showState`. A click
 * does not change them here: the owner reacts to the click and reports the new state back.
 */
#include "ui/mixer/RoutePill.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/mixer/MeterPainting.h"

namespace qm {

RoutePill::RoutePill(const QString& text, const QColor& color, QSize size, int fontPixels,
                     QWidget* parent)
    : QToolButton(parent), color_(color), size_(size) {
    setText(text);
    setFont(systemFont(fontPixels, QFont::Bold));
    setFixedSize(size);
    setCursor(Qt::PointingHandCursor);
}

void RoutePill::showState(bool on, bool bypassed) {
    // Repeating the current state costs no repaint, so callers may report it as often as they
    // like.
    if (on == on_ && bypassed == bypassed_) return;
    on_ = on;
    bypassed_ = bypassed;
    update();
}

void RoutePill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The painter's opacity multiplies with each colour's own: the faint 0.06 fill ends up at
    // 0.018.
    if (bypassed_) painter.setOpacity(0.3);
    // The half-pixel inset keeps the 1 wide outline inside the widget: at width 40 the path runs
    // from 0.5 to 39.5 and its stroke covers 0 to 40.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 4, 4);
    painter.fillPath(shape, on_ ? color_ : withOpacity(Qt::white, 0.06));
    painter.setPen(
        QPen(on_ ? color_ : withOpacity(foregroundColor(Foreground::secondary), 0.4), 1));
    painter.drawPath(shape);
    painter.setPen(on_ ? QColor(Qt::white) : foregroundColor(Foreground::secondary));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace qm
