#pragma once

#include <string>
#include <variant>

#include "platform/capture/ShareableContent.h"
#include "scene/SourceKind.h"

namespace qm {

// What a screen capture source takes: a display, one window, or one application's windows on
// a display.
struct DisplayCaptureTarget {
    CaptureDisplay display;
};
struct WindowCaptureTarget {
    CaptureWindow window;
};
struct ApplicationCaptureTarget {
    CaptureApplication application;
    CaptureDisplay onDisplay;
};
using ScreenCaptureTarget =
    std::variant<DisplayCaptureTarget, WindowCaptureTarget, ApplicationCaptureTarget>;

// "display:<id>", "window:<id>", "app:<bundle identifier>".
std::string sourceIdentifier(const ScreenCaptureTarget& target);
// "Display <id>"; a window's title, else its application's name, else "Window"; the
// application's name.
std::string sourceDisplayName(const ScreenCaptureTarget& target);
SourceKind sourceKind(const ScreenCaptureTarget& target);

}  // namespace qm
