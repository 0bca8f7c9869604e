#pragma once

#include <memory>

#include "platform/audio/AudioCaptureStream.h"
#include "platform/audio/AudioDeviceBackend.h"
#include "platform/audio/AudioPlaybackStream.h"

namespace qm {

// The system's audio: device lists and events, and the streams that play and record.
class AudioSystem {
  public:
    virtual ~AudioSystem() = default;
    virtual AudioDeviceBackend& devices() = 0;
    virtual std::unique_ptr<AudioPlaybackStream> makePlaybackStream() = 0;
    virtual std::unique_ptr<AudioCaptureStream> makeCaptureStream() = 0;
};

}  // namespace qm
