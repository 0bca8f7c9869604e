/*
 * Builds a 1920×1080 frame; a failed allocation returns null, unfilled.
 */
#include "app/BlackFrame.h"

namespace qm {

PixelBufferRef makeVirtualCameraBlackFrame() {
    auto frame = PixelBuffer::create(1920, 1080);
    if (frame) frame->fill(0, 0, 0, 255);
    return frame;
}

}  // namespace qm
