#pragma once

#include <optional>
#include <vector>

#include "platform/capture/VideoCaptureDevice.h"
#include "sources/CaptureQuality.h"

namespace qm {

// The format a camera should run at under `quality`: the largest (by pixel count, the earliest
// among equals) of those within the cap, or of all formats when none fits. Frame rate plays no
// part. No value when the device offers no formats.
std::optional<VideoFormat> chooseCameraFormat(const std::vector<VideoFormat>& formats,
                                              CaptureQuality quality);

}  // namespace qm
