#pragma once

#include <vector>

#include "platform/capture/ShareableContent.h"

namespace qm {

// What a screen capture source can take right now.
struct ScreenTargets {
    std::vector<CaptureDisplay> displays;
    std::vector<CaptureWindow> windows;  // on screen, titled, larger than 80×80
    std::vector<CaptureApplication> applications;
};

}  // namespace qm
