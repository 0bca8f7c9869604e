#pragma once

#include <vector>

#include "platform/capture/VideoCaptureDevice.h"

namespace qm {

// Collapses a device's (pixel format, size) offers to one entry per size, in the order the
// sizes first appear. Per size the highest frame rate wins; at equal rates the format that is
// cheapest to turn into BGRA (NV12, then YUYV, then MJPEG).
std::vector<VideoFormat> videoFormatsBySize(const std::vector<VideoFormat>& offers);

}  // namespace qm
