#pragma once

#include "base/PixelBuffer.h"

namespace qm {

// One opaque black 1920×1080 BGRA picture, made once and sent while the virtual camera is off.
PixelBufferRef makeVirtualCameraBlackFrame();

}  // namespace qm
