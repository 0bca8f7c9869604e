#pragma once

#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace qm {

// The part of a meter's drawing that depends only on its size (the track and its lines), drawn
// once into a pixmap and drawn again only when the size, the pixel ratio or `variant` changes, so
// a meter tick paints one pixmap and its fill.
class CachedBackdrop {
  public:
    template <class Draw>
    const QPixmap& get(const QWidget& widget, int variant, Draw&& draw) {
        const qreal ratio = widget.devicePixelRatioF();
        if (pixmap_.isNull() || size_ != widget.size() || ratio_ != ratio || variant_ != variant) {
            size_ = widget.size();
            ratio_ = ratio;
            variant_ = variant;
            pixmap_ = QPixmap(size_ * ratio);
            pixmap_.setDevicePixelRatio(ratio);
            pixmap_.fill(Qt::transparent);
            QPainter painter(&pixmap_);
            painter.setRenderHint(QPainter::Antialiasing);
            draw(painter, double(size_.width()), double(size_.height()));
        }
        return pixmap_;
    }

  private:
    QPixmap pixmap_;
    QSize size_;
    qreal ratio_ = 0;
    int variant_ = 0;
};

}  // namespace qm
