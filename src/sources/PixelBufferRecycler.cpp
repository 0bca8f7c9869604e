#include "sources/PixelBufferRecycler.h"

#include <algorithm>

namespace qm {

PixelBufferRef PixelBufferRecycler::take(int width, int height) {
    // Only this recycler can hand out a new reference, so a count of one means it is free.
    std::erase_if(buffers_, [&](const PixelBufferRef& buffer) {
        return buffer.use_count() == 1 && (buffer->width() != width || buffer->height() != height);
    });
    for (const auto& buffer : buffers_) {
        if (buffer.use_count() == 1) {
            buffer->setOpaque(false);
            return buffer;
        }
    }
    auto fresh = PixelBuffer::create(width, height);
    if (buffers_.size() < capacity_) buffers_.push_back(fresh);
    return fresh;
}

}  // namespace qm
