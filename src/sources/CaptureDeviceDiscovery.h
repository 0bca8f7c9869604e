#pragma once

#include <tl/expected.hpp>
#include <vector>

#include "platform/capture/ScreenCaptureBackend.h"
#include "platform/capture/VideoCaptureBackend.h"
#include "sources/AudioInputDevice.h"
#include "sources/AudioInputLister.h"
#include "sources/ScreenTargets.h"

namespace qm {

// Lists what the operator can add as a capture input. Keeps no state between calls.
class CaptureDeviceDiscovery {
  public:
    CaptureDeviceDiscovery(AudioInputLister& audio, VideoCaptureBackend& video,
                           ScreenCaptureBackend& screen)
        : audio_(audio), video_(video), screen_(screen) {}

    // Microphones and line inputs, never monitors of outputs; empty when the sound server
    // cannot be reached.
    std::vector<AudioInputDevice> discoverAudioInputDevices();
    std::vector<VideoDeviceInfo> listVideoDevices();
    // Windows need a non-empty title and a frame larger than 80×80 in both directions.
    tl::expected<ScreenTargets, CaptureError> fetchScreenTargets();

  private:
    AudioInputLister& audio_;
    VideoCaptureBackend& video_;
    ScreenCaptureBackend& screen_;
};

}  // namespace qm
