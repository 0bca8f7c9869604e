/*
 * Paints one filled, rounded rectangle over the whole widget and repaints when the fill or the
 * radius is set.
 */
#include "ui/kit/RoundedPanel.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace qm {

RoundedPanel::RoundedPanel(QColor fill, qreal radius, QWidget* parent)
    : QWidget(parent), fill_(fill), radius_(radius) {}

void RoundedPanel::setFill(const QColor& fill) {
    fill_ = fill;
    update();
}

void RoundedPanel::setRadius(qreal radius) {
    radius_ = radius;
    update();
}

QColor RoundedPanel::blackAt(int percent) {
    // Scales percent to the 0…255 alpha range: 12 gives 30.6, rounded to 31. Values outside 0…100
    // count as the nearer end.
    return QColor(0, 0, 0, int(std::lround(std::clamp(percent, 0, 100) * 2.55)));
}

void RoundedPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_);
    // Limited to half the shorter side, while radius_ keeps the value asked for: a 200x20 panel
    // with a radius of 50 is drawn with 10, as a capsule.
    const qreal r = std::min({radius_, width() / 2.0, height() / 2.0});
    painter.drawRoundedRect(QRectF(rect()), r, r);
}

}  // namespace qm
