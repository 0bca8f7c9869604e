#include "ui/main/ResizeHandle.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "ui/kit/Theme.h"

namespace qm {

ResizeHandle::ResizeHandle(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(12);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::SizeVerCursor);
    setToolTip("Drag to resize the preview windows");
}

void ResizeHandle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = foregroundColor(Foreground::secondary);
    fill.setAlphaF(fill.alphaF() * 0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    const QRectF capsule(width() / 2.0 - 25, height() / 2.0 - 2, 50, 4);
    painter.drawRoundedRect(capsule, 2, 2);
}

void ResizeHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressedAt_ = event->position();
    }
}

void ResizeHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedAt_) {
        return;
    }
    const QPointF moved = event->position() - *pressedAt_;
    if (!dragging_ && std::hypot(moved.x(), moved.y()) < kMinimumDragDistance) {
        return;
    }
    dragging_ = true;
    emit dragged(moved.y());
}

void ResizeHandle::mouseReleaseEvent(QMouseEvent*) {
    pressedAt_.reset();
    if (dragging_) {
        dragging_ = false;
        emit dragEnded();
    }
}

}  // namespace qm
