#pragma once

#include <functional>
#include <string>
#include <tl/expected.hpp>
#include <vector>

#include "platform/audio/AudioInputSource.h"
#include "platform/audio/AudioOutputDevice.h"
#include "platform/audio/PlayingStream.h"
#include "platform/audio/PulseError.h"

namespace qm {

// Device lists and device events of the system's audio.
class AudioDeviceBackend {
  public:
    virtual ~AudioDeviceBackend() = default;
    virtual tl::expected<std::vector<AudioOutputDevice>, PulseError> outputDevices() = 0;
    virtual tl::expected<std::string, PulseError> defaultOutputUid() = 0;
    // Capture sources only: monitors of output devices are left out.
    virtual tl::expected<std::vector<AudioInputSource>, PulseError> inputSources() = 0;
    virtual tl::expected<std::vector<PlayingStream>, PulseError> playingStreams() = 0;
    enum class Change { devices, playingStreams };
    // Called on the backend's own thread whenever a device (or the server) or a playing stream
    // appears, disappears or changes; callers hop to their own thread and must not call back
    // into the backend from the handler. Empty to stop.
    virtual void setChangeHandler(std::function<void(Change)> handler) = 0;
};

}  // namespace qm
