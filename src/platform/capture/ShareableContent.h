#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qm {

// One monitor of the desktop, in desktop pixels.
struct CaptureDisplay {
    std::uint32_t displayID = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const CaptureDisplay&) const = default;
};

// A running program with windows. The executable's file name stands for its bundle identifier.
struct CaptureApplication {
    std::string bundleIdentifier;
    std::string applicationName;
    std::int32_t processID = 0;
    bool operator==(const CaptureApplication&) const = default;
};

struct CaptureWindow {
    std::uint32_t windowID = 0;
    std::optional<std::string> title;            // none when the window has no name at all
    double x = 0, y = 0, width = 0, height = 0;  // frame on the desktop
    bool isOnScreen = false;
    std::optional<CaptureApplication> owningApplication;
    bool operator==(const CaptureWindow&) const = default;
};

// What can be captured right now.
struct ShareableContent {
    std::vector<CaptureDisplay> displays;
    std::vector<CaptureWindow> windows;  // top to bottom of the stacking order
    std::vector<CaptureApplication> applications;
};

}  // namespace qm
