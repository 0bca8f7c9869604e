/*
 * Connects the looks sheet to the engine's frames and filter renderer, and copies a frame into a
 * buffer of its own.
 */
#include "ui/inspector/LookRendering.h"

#include <algorithm>
#include <cstring>

#include "render/CompositorEngine.h"
#include "render/VideoFilterRenderer.h"

namespace qm {

LookRendering lookRenderingOf(CompositorEngine& engine) {
    return {[&engine](const std::string& sourceID) { return engine.latestFrame(sourceID); },
            [&engine](const PixelBuffer& still, const std::vector<VideoFilterConfig>& filters,
                      double maxSide) {
                return engine.videoFilterRenderer().thumbnail(still, filters, maxSide);
            }};
}

PixelBufferRef frozenCopy(const PixelBuffer& frame) {
    if (frame.width() <= 0 || frame.height() <= 0) return nullptr;
    // The pixels may still be in the making; copying sooner could catch a half-drawn frame.
    frame.waitUntilReady();
    PixelBufferRef copy = PixelBuffer::create(frame.width(), frame.height());
    if (!copy || !frame.data() || !copy->data()) return nullptr;
    // The two strides can differ by padding: with 448 and 512 bytes, 448 are copied per row.
    const std::size_t rowBytes = std::min(frame.bytesPerRow(), copy->bytesPerRow());
    for (int y = 0; y < frame.height(); ++y) std::memcpy(copy->row(y), frame.row(y), rowBytes);
    copy->setOpaque(frame.opaque());
    return copy;
}

}  // namespace qm
