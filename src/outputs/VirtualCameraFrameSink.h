#pragma once

#include "base/PixelBuffer.h"

namespace qm {

// Where the virtual camera's frames go: 1920×1080 BGRA pictures at the frame-clock rate. Called on
// the frame-clock thread; an implementation hands the frame to its own queue and never blocks.
class VirtualCameraFrameSink {
  public:
    virtual ~VirtualCameraFrameSink() = default;
    virtual void send(const PixelBufferRef& frame, double hostTime) = 0;
};

}  // namespace qm
