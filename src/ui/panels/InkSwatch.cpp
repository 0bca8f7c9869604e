/*
 * Paints a filled circle whose outline width and opacity follow the current flag; a real change of
 * the flag schedules the repaint.
 */
#include "ui/panels/InkSwatch.h"

#include <QPainter>

namespace qm {

InkSwatch::InkSwatch(InkColor color, QWidget* parent) : QAbstractButton(parent), color_(color) {
    setFixedSize(14, 14);
    setCursor(Qt::PointingHandCursor);
}

void InkSwatch::setCurrent(bool current) {
    if (current_ == current) return;
    current_ = current;
    update();
}

void InkSwatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double ring = current_ ? 2 : 1;
    QColor outline = Qt::white;
    outline.setAlphaF(current_ ? 1.0f : 0.2f);
    p.setPen(QPen(outline, ring));
    p.setBrush(QColor::fromRgbF(float(color_.r), float(color_.g), float(color_.b)));
    // A pen straddles its path, so half its width stays inside: a ring of 2 insets by 1, a ring of
    // 1 by 0.5.
    const double inset = ring / 2;
    p.drawEllipse(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
}

}  // namespace qm
