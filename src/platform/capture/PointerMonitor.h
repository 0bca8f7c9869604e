#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "base/Geometry.h"

namespace qm {

// The pointer on the whole X screen and the screens behind captured displays, for a zoomed
// presenter view that follows the pointer. Coordinates are X screen pixels, y growing down.
// Main thread only.
class PointerMonitor {
  public:
    virtual ~PointerMonitor() = default;
    // `moved` runs on the main thread after the pointer moved, until the monitor goes.
    virtual void start(std::function<void()> moved) = 0;
    virtual std::optional<Point> pointerPosition() const = 0;
    // The monitor shown by the capture "display:<displayID>"; nullopt when there is none.
    virtual std::optional<Rect> displayFrame(std::uint32_t displayID) const = 0;
};

}  // namespace qm
