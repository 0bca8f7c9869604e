/*
 * Turns a left press, move and release on the grabber into dragChanged and dragEnded signals, and
 * puts that grabber in a row with a close button. The owner does the resizing; nothing here knows
 * the pane's height.
 */
#include "ui/studio/PaneHandleRow.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <cmath>

#include "ui/kit/SymbolIcon.h"

namespace qm {

PaneGrabber::PaneGrabber(QWidget* parent) : QWidget(parent) {
    // The widget is larger than the drawn bar by kReach on each side, which makes it easier to
    // grab.
    setFixedSize(kWidth + 2 * kReach, kHeight + 2 * kReach);
    setCursor(Qt::SizeVerCursor);
    setToolTip(QStringLiteral("Drag to resize the pane / stage split"));
}

void PaneGrabber::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 77));
    painter.drawRoundedRect(QRectF(kReach, kReach, kWidth, kHeight), 2, 2);
}

void PaneGrabber::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressAt_ = event->globalPosition();
}

void PaneGrabber::mouseMoveEvent(QMouseEvent* event) {
    if (!pressAt_) return;
    // Measured from the press, in global coordinates, because the grabber itself may move as the
    // pane resizes. Each signal carries the whole distance, not a step.
    const QPointF moved = event->globalPosition() - *pressAt_;
    // The threshold applies only until the drag starts, so moving back near the press point still
    // reports.
    if (!dragging_ && std::hypot(moved.x(), moved.y()) < kStartDistance) return;
    dragging_ = true;
    emit dragChanged(moved.y());
}

void PaneGrabber::mouseReleaseEvent(QMouseEvent*) {
    pressAt_.reset();
    // A plain click never started a drag and so emits no dragEnded.
    if (!dragging_) return;
    dragging_ = false;
    emit dragEnded();
}

PaneHandleRow::PaneHandleRow(const QString& title, std::function<void()> close, QWidget* parent)
    : QWidget(parent), grabber_(new PaneGrabber), close_(new QPushButton(title)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addStretch(1);
    row->addWidget(grabber_);
    row->addStretch(1);
    close_->setIcon(symbolIcon("xmark.circle"));
    close_->setAutoDefault(false);
    row->addWidget(close_);
    connect(close_, &QPushButton::clicked, this, [close = std::move(close)] { close(); });
}

}  // namespace qm
