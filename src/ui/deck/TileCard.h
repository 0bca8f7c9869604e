#pragma once

#include <QColor>
#include <QRect>

class QPainter;

namespace qm {

// The rounded card behind a deck tile: a fill inset half a pixel and an outline of its own
// width. A card is rasterised once per size, colours and pixel ratio and then blitted, because
// an antialiased fill of a tile-sized shape is most of a tile's paint.
struct TileCard {
    QColor fill;
    QColor border;
    qreal borderWidth = 1;
    qreal radius = 10;
};

void drawTileCard(QPainter& painter, const QRect& rect, const TileCard& card, qreal pixelRatio);

}  // namespace qm
