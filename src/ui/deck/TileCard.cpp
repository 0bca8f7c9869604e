/*
 * Draws a tile's background card through Qt's global pixmap cache. The key is built from the size
 * and look; a miss renders the card into an image and stores it, and a hit is just a blit.
 */
#include "ui/deck/TileCard.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <cmath>

namespace qm {

namespace {

// Holds every input renderCard uses. A new TileCard field has to be added here too, or cards
// differing only in it would share one picture.
QString cardKey(QSize size, const TileCard& card, qreal pixelRatio) {
    return QStringLiteral("qm.tileCard|%1x%2|%3|%4|%5|%6|%7")
        .arg(size.width())
        .arg(size.height())
        .arg(card.fill.rgba(), 8, 16)
        .arg(card.border.rgba(), 8, 16)
        .arg(card.borderWidth)
        .arg(card.radius)
        .arg(pixelRatio);
}

QPixmap renderCard(QSize size, const TileCard& card, qreal pixelRatio) {
    // Rounded up so a fractional scale doesn't cut the edge: 101 points at 1.25 are 126.25 pixels,
    // so 127.
    QImage image(int(std::ceil(size.width() * pixelRatio)),
                 int(std::ceil(size.height() * pixelRatio)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF whole(QPointF(0, 0), QSizeF(size));
    p.setPen(Qt::NoPen);
    p.setBrush(card.fill);
    p.drawRoundedRect(whole.adjusted(0.5, 0.5, -0.5, -0.5), card.radius, card.radius);
    p.setPen(QPen(card.border, card.borderWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so moving the path in by half the width keeps it all
    // inside: a 2-wide border runs from 0 to 2.
    const qreal half = card.borderWidth / 2;
    p.drawRoundedRect(whole.adjusted(half, half, -half, -half), card.radius, card.radius);
    // The painter must let go of the image before it is moved away.
    p.end();
    return QPixmap::fromImage(std::move(image));
}

}  // namespace

void drawTileCard(QPainter& painter, const QRect& rect, const TileCard& card, qreal pixelRatio) {
    if (rect.isEmpty()) return;
    const QString key = cardKey(rect.size(), card, pixelRatio);
    QPixmap pixmap;
    // The cache may drop entries at any time, so a miss is normal and only costs a new rendering.
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = renderCard(rect.size(), card, pixelRatio);
        QPixmapCache::insert(key, pixmap);
    }
    painter.drawPixmap(rect.topLeft(), pixmap);
}

}  // namespace qm
