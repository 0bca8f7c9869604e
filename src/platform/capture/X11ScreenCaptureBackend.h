#pragma once

#include <string>

#include "platform/capture/ScreenCaptureBackend.h"

namespace qm {

// Screen capture on an X11 display (the DISPLAY variable's when no name is given).
class X11ScreenCaptureBackend final : public ScreenCaptureBackend {
  public:
    explicit X11ScreenCaptureBackend(std::string displayName = {});
    // True when the X server answers.
    bool preflightAccess() override;
    tl::expected<ShareableContent, CaptureError> shareableContent(
        bool onScreenWindowsOnly) override;
    tl::expected<std::unique_ptr<CaptureStream>, CaptureError> startCapture(
        const ContentFilter& filter, const StreamConfiguration& configuration,
        std::shared_ptr<CaptureStreamOutput> output, SerialQueue& sampleQueue) override;

  private:
    std::string displayName_;
};

}  // namespace qm
