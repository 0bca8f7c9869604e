/*
 * Draws into a local pixmap at device resolution and swaps it in once drawing is done, so later
 * paints with the same size, ratio and key cost one blit.
 */
#include "ui/deck/CachedPainting.h"

#include <QPainter>
#include <QWidget>

namespace qm {

void CachedPainting::paint(QWidget& widget, const QString& key,
                           const std::function<void(QPainter&)>& draw) {
    const qreal ratio = widget.devicePixelRatioF();
    if (picture_.isNull() || picture_.deviceIndependentSize() != QSizeF(widget.size()) ||
        picture_.devicePixelRatio() != ratio || key_ != key) {
        QPixmap picture(widget.size() * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the pixmap it draws on is moved.
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing);
            draw(painter);
        }
        picture_ = std::move(picture);
        key_ = key;
    }
    QPainter(&widget).drawPixmap(0, 0, picture_);
}

}  // namespace qm
