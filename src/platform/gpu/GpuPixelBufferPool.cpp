/*
 * Hands out buffers of one size, reusing free ones before making new ones up to a fixed capacity.
 * Whether a buffer is free is read from its reference count, so holders return it simply by
 * letting go. The list never shrinks.
 */
#include "platform/gpu/GpuPixelBufferPool.h"

#include <algorithm>

#include "base/Log.h"

namespace qm {

std::shared_ptr<GpuPixelBufferPool> GpuPixelBufferPool::create(GpuContext& context, int width,
                                                               int height, int minimumCount) {
    if (width <= 0 || height <= 0) return nullptr;
    // A minimum of 4 gives 12 buffers; zero or a negative minimum counts as 1 and gives 9.
    const int capacity = std::max(minimumCount, 1) + kSpare;
    return std::shared_ptr<GpuPixelBufferPool>(
        new GpuPixelBufferPool(context, width, height, capacity));
}

GpuPixelBufferPool::GpuPixelBufferPool(GpuContext& context, int width, int height, int capacity)
    : context_(context), width_(width), height_(height), capacity_(capacity) {}

GpuPixelBufferRef GpuPixelBufferPool::takeBuffer() {
    std::lock_guard guard(lock_);
    for (auto& buffer : buffers_) {
        // Only the pool holds it: no reader can see it change.
        if (buffer.use_count() == 1) {
            // Ends the shortage, so the next one is logged again. A full list never shrinks, so
            // reuse is the only way out.
            exhausted_ = false;
            buffer->prepareForReuse();
            return buffer;
        }
    }
    if (static_cast<int>(buffers_.size()) >= capacity_) {
        if (!exhausted_) {
            qCWarning(lcRender) << "pixel-buffer pool" << width_ << "x" << height_
                                << "exhausted: every buffer is still held by a reader";
        }
        exhausted_ = true;
        return nullptr;
    }
    GpuPixelBufferRef buffer(new GpuPixelBuffer(context_, width_, height_));
    // The list keeps its own reference, so the caller's copy makes the count 2 and the buffer is
    // not free until that copy and others taken from it are dropped.
    buffers_.push_back(buffer);
    return buffer;
}

int GpuPixelBufferPool::bufferCount() const {
    std::lock_guard guard(lock_);
    return static_cast<int>(buffers_.size());
}

}  // namespace qm
