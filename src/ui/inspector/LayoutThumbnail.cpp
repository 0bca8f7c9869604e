#include "ui/inspector/LayoutThumbnail.h"

#include <QImage>
#include <QPainter>

namespace qm {

LayoutThumbnail::LayoutThumbnail(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void LayoutThumbnail::setPortrait(bool portrait) {
    if (portrait == portrait_) return;
    portrait_ = portrait;
    updateGeometry();
    update();
}

// A rendered thumbnail's pixels reach its CPU memory only when asked for; until they are there
// the cell keeps what it showed, and a later tick brings the finished picture.
void LayoutThumbnail::setBuffer(PixelBufferRef buffer) {
    if (buffer == buffer_) return;
    if (buffer && !buffer->isReady()) {
        buffer->readBackLater();
        return;
    }
    buffer_ = std::move(buffer);
    update();
}

int LayoutThumbnail::heightForWidth(int width) const {
    return portrait_ ? width * 16 / 9 : width * 9 / 16;
}

QSize LayoutThumbnail::sizeHint() const { return {160, 90}; }

void LayoutThumbnail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!buffer_ || buffer_->width() <= 0 || buffer_->height() <= 0) return;
    const QSizeF shape = portrait_ ? QSizeF(9, 16) : QSizeF(16, 9);
    QSizeF fitted = shape.scaled(size(), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                        fitted);
    // The buffer's own memory, not a copy: it lives as long as `buffer_` holds it.
    const QImage frame(buffer_->data(), buffer_->width(), buffer_->height(),
                       static_cast<qsizetype>(buffer_->bytesPerRow()),
                       QImage::Format_ARGB32_Premultiplied);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, frame);
}

}  // namespace qm
