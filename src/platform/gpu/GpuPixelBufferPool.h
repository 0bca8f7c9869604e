#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/gpu/GpuPixelBuffer.h"

namespace qm {

class GpuContext;

// Pixel buffers of one size that carry a texture; a buffer returns to the pool when its last
// outside reference drops. The pool keeps at most `minimumCount + kSpare` buffers: when every
// one is still held by a reader (a stalled output), `takeBuffer` fails instead of growing
// without bound, and that canvas skips the frame.
//
// Threads: `takeBuffer` on the drawing thread (it may create a texture there).
class GpuPixelBufferPool {
  public:
    static constexpr int kSpare = 8;

    // Null for a size that is not positive.
    static std::shared_ptr<GpuPixelBufferPool> create(GpuContext& context, int width, int height,
                                                      int minimumCount);

    int width() const { return width_; }
    int height() const { return height_; }
    int capacity() const { return capacity_; }
    // A buffer no one else holds, or null when all are in use.
    GpuPixelBufferRef takeBuffer();
    int bufferCount() const;

  private:
    GpuPixelBufferPool(GpuContext& context, int width, int height, int capacity);

    GpuContext& context_;
    const int width_;
    const int height_;
    const int capacity_;
    mutable std::mutex lock_;
    std::vector<GpuPixelBufferRef> buffers_;  // guarded by lock_
    bool exhausted_ = false;                  // guarded by lock_; logged once per shortage
};

using GpuPixelBufferPoolRef = std::shared_ptr<GpuPixelBufferPool>;

}  // namespace qm
