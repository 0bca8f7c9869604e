/*
 * Gives the strip its fixed height and paints a faint line across its middle; the dragging comes
 * from VerticalDragStrip.
 */
#include "ui/editing/SplitDivider.h"

#include <QPainter>

namespace qm {

SplitDivider::SplitDivider(QWidget* parent) : VerticalDragStrip(0, parent) {
    setFixedHeight(kHeight);
}

void SplitDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor line = palette().color(QPalette::WindowText);
    line.setAlphaF(0.15);
    // At a height of 8 the line runs from 3.5 to 4.5.
    painter.fillRect(QRectF(0, height() / 2.0 - 0.5, width(), 1), line);
}

}  // namespace qm
