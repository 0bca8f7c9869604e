/*
 * Paints the icon from scratch at the requested size, with each measure a fraction of that size so
 * that the proportions hold.
 */
#include "ui/kit/ApplicationIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "ui/kit/SymbolIcon.h"

namespace qm {

QPixmap applicationIconPixmap(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(0, 0, size, size);
    QLinearGradient gradient(tile.topLeft(), tile.bottomRight());
    gradient.setColorAt(0, QColor::fromRgbF(0.2f, 0.88f, 0.8f));
    gradient.setColorAt(1, QColor::fromRgbF(0.12f, 0.66f, 0.79f));
    QPainterPath shape;
    shape.addRoundedRect(tile, size * 0.225, size * 0.225);
    painter.fillPath(shape, gradient);
    // The symbol covers 56% of the side and is centred: at size 100 it is 56 px with 22 px around
    // it, inside corners of radius 22.5.
    const int symbol = int(std::lround(size * 0.56));
    const QRectF place((size - symbol) / 2.0, (size - symbol) / 2.0, symbol, symbol);
    painter.drawPixmap(place.toRect(),
                       symbolPixmap("video.fill", symbol, QColor::fromRgbF(0.02f, 0.14f, 0.12f)));
    return pixmap;
}

}  // namespace qm
