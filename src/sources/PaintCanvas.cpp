/*
 * Allocates a pixel buffer and lays a QImage over the same memory, so painting on the image fills
 * the buffer, and the image is valid only while that buffer lives.
 */
#include "sources/PaintCanvas.h"

#include <new>

#include "base/Log.h"

namespace qm {

namespace {
// The quotient is 2834.6, rounded because QImage takes whole dots per metre.
constexpr int kDotsPerMeterAt72Dpi = 2835;  // 72 / 0.0254
}

std::optional<PaintCanvas> makePaintCanvas(int width, int height) {
    PixelBufferRef buffer;
    try {
        buffer = PixelBuffer::create(width, height);
    } catch (const std::bad_alloc&) {
        qCWarning(lcSources) << "Out of memory for a" << width << "x" << height << "drawing";
        return std::nullopt;
    }
    QImage image(buffer->data(), width, height, static_cast<qsizetype>(buffer->bytesPerRow()),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(kDotsPerMeterAt72Dpi);
    image.setDotsPerMeterY(kDotsPerMeterAt72Dpi);
    return PaintCanvas{std::move(buffer), std::move(image)};
}

}  // namespace qm
