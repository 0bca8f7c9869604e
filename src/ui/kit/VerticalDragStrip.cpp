/*
 * Turns left-button mouse events into drag signals; a press that never reaches the threshold ends
 * without any signal.
 */
#include "ui/kit/VerticalDragStrip.h"

#include <QMouseEvent>
#include <cmath>

namespace qm {

VerticalDragStrip::VerticalDragStrip(double threshold, QWidget* parent)
    : QWidget(parent), threshold_(threshold) {
    setCursor(Qt::SizeVerCursor);
}

void VerticalDragStrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressedAt_ = event->globalPosition();
}

void VerticalDragStrip::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedAt_) return;
    const QPointF moved = event->globalPosition() - *pressedAt_;
    // Distance counts in any direction, but the height alone is reported: with threshold 4, a move
    // of (3, 3) is 4.24 long and sends 3. Once dragging, smaller distances are sent too.
    if (!dragging_ && std::hypot(moved.x(), moved.y()) < threshold_) return;
    dragging_ = true;
    emit dragged(moved.y());
}

void VerticalDragStrip::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressedAt_.reset();
    if (dragging_) {
        dragging_ = false;
        emit dragEnded();
    }
}

}  // namespace qm
