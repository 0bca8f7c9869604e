#include "ui/editing/SplitDivider.h"

#include <QMouseEvent>
#include <QPainter>

#include "ui/kit/Theme.h"

namespace qm {

SplitDivider::SplitDivider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(kHeight);
    setCursor(Qt::SizeVerCursor);
}

void SplitDivider::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressY_ = event->globalPosition().y();
    }
}

void SplitDivider::mouseMoveEvent(QMouseEvent* event) {
    if (pressY_) {
        emit dragged(event->globalPosition().y() - *pressY_);
    }
}

void SplitDivider::mouseReleaseEvent(QMouseEvent* event) {
    if (pressY_ && event->button() == Qt::LeftButton) {
        pressY_.reset();
        emit dragEnded();
    }
}

void SplitDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor line = palette().color(QPalette::WindowText);
    line.setAlphaF(0.15);
    painter.fillRect(QRectF(0, height() / 2.0 - 0.5, width(), 1), line);
}

}  // namespace qm
