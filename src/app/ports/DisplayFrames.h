#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "base/Geometry.h"

namespace qm {

class ScreenCaptureBackend;

// Where the display with the capture layer's `displayID` lies on the screen; nullopt for a
// display that is not listed, or while nothing can be listed.
using DisplayFrameLookup = std::function<std::optional<Rect>(std::uint32_t displayID)>;

// The displays the screen-capture layer lists now, so that a window laid over one covers exactly
// what a capture of it shows. `screens` must outlive the lookup.
DisplayFrameLookup captureDisplayFrames(ScreenCaptureBackend& screens);

}  // namespace qm
