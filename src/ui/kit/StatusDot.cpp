/*
 * Paints a filled disc in the middle of a fixed square widget, over an optional radial glow that
 * has faded to nothing at the widget's edge.
 */
#include "ui/kit/StatusDot.h"

#include <QPainter>

namespace qm {

StatusDot::StatusDot(int diameter, int glowRadius, QWidget* parent)
    : QWidget(parent), diameter_(diameter), glowRadius_(glowRadius) {
    setFixedSize(diameter + 2 * glowRadius, diameter + 2 * glowRadius);
}

void StatusDot::setColor(const QColor& color, bool glow) {
    color_ = color;
    glow_ = glow;
    update();
}

void StatusDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // QRect::center() is in whole pixels: a 21-pixel widget gives 10, and the half makes it 10.5,
    // the true middle.
    const QPointF centre = rect().center() + QPointF(0.5, 0.5);
    if (glow_) {
        QRadialGradient glow(centre, diameter_ / 2.0 + glowRadius_);
        QColor inner = color_;
        inner.setAlphaF(0.8);
        QColor outer = color_;
        outer.setAlpha(0);
        // The stop lies on the disc's rim: diameter 8 with glow radius 4 gives 8 / 16 = 0.5, so
        // the fade fills just the ring outside.
        glow.setColorAt(diameter_ / (diameter_ + 2.0 * glowRadius_), inner);
        glow.setColorAt(1, outer);
        painter.setBrush(glow);
        painter.drawEllipse(centre, diameter_ / 2.0 + glowRadius_, diameter_ / 2.0 + glowRadius_);
    }
    painter.setBrush(color_);
    painter.drawEllipse(centre, diameter_ / 2.0, diameter_ / 2.0);
}

}  // namespace qm
