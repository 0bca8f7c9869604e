#pragma once

#include <QImage>
#include <optional>

#include "base/PixelBuffer.h"

namespace qm {

// A new transparent BGRA pixel buffer and a premultiplied QImage over its memory (ARGB32 is
// B, G, R, A in memory on little-endian machines), for sources that draw with QPainter. The image
// is laid out at 72 dpi, so a font of n points is n pixels.
struct PaintCanvas {
    PixelBufferRef buffer;
    QImage image;
};

// Nothing when the buffer cannot be allocated; the caller keeps its previous frame.
std::optional<PaintCanvas> makePaintCanvas(int width, int height);

}  // namespace qm
