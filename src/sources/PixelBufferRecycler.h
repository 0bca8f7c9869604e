#pragma once

#include <vector>

#include "base/PixelBuffer.h"

namespace qm {

// Hands out BGRA pictures for a capture, reusing those that nobody holds any more, so a 60 Hz
// capture does not allocate and fault in a new picture every frame. A picture handed out is not
// marked opaque (whatever it held before); the capture marks it. Used from one thread.
class PixelBufferRecycler {
  public:
    explicit PixelBufferRecycler(std::size_t capacity = 6) : capacity_(capacity) {}
    PixelBufferRef take(int width, int height);

  private:
    std::size_t capacity_;
    std::vector<PixelBufferRef> buffers_;
};

}  // namespace qm
