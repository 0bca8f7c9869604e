/*
 * Asks the capture backend for its display list on each lookup, keeping none between calls, and
 * turns the matching entry's integer position and size into a Rect.
 */
#include "app/ports/DisplayFrames.h"

#include <algorithm>

#include "platform/capture/ScreenCaptureBackend.h"

namespace qm {

DisplayFrameLookup captureDisplayFrames(ScreenCaptureBackend& screens) {
    return [&screens](std::uint32_t displayID) -> std::optional<Rect> {
        const auto content = screens.shareableContent(true);
        if (!content) return std::nullopt;
        const auto& displays = content->displays;
        const auto it =
            std::find_if(displays.begin(), displays.end(),
                         [displayID](const CaptureDisplay& d) { return d.displayID == displayID; });
        if (it == displays.end()) return std::nullopt;
        // The second pair is a size, not the far corner.
        return Rect{{double(it->x), double(it->y)}, {double(it->width), double(it->height)}};
    };
}

}  // namespace qm
