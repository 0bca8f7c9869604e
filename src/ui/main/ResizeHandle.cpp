/*
 * Draws the drag strip as a centred, rounded capsule at half the secondary colour's opacity; the
 * base class gets the minimum drag distance.
 */
#include "ui/main/ResizeHandle.h"

#include <QPainter>

#include "ui/kit/Theme.h"

namespace qm {

ResizeHandle::ResizeHandle(QWidget* parent) : VerticalDragStrip(kMinimumDragDistance, parent) {
    setMinimumHeight(12);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip("Drag to resize the preview windows");
}

void ResizeHandle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = foregroundColor(Foreground::secondary);
    fill.setAlphaF(fill.alphaF() * 0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // Half the capsule's size is taken off the centre, so a strip 300 wide draws it from x 125 to
    // 175.
    const QRectF capsule(width() / 2.0 - 25, height() / 2.0 - 2, 50, 4);
    painter.drawRoundedRect(capsule, 2, 2);
}

}  // namespace qm
