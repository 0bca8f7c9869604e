#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <tl/expected.hpp>

#include "platform/audio/PulseError.h"

namespace qm {

// A playback stream of 48 kHz stereo float32 on one output device. The stream pulls its audio
// from `RenderCallback` on its own real-time thread.
class AudioPlaybackStream {
  public:
    // Fills `frames` interleaved stereo frames; must not lock, allocate or log.
    using RenderCallback = std::function<void(float* interleaved, std::uint32_t frames)>;

    virtual ~AudioPlaybackStream() = default;
    virtual tl::expected<void, PulseError> start(const std::string& deviceUid,
                                                 RenderCallback render) = 0;
    // Stops pulling; after it returns the render callback is never called again.
    virtual void stop() = 0;
    // Called on the stream's thread when the stream dies under it (its device went away).
    virtual void setFailureHandler(std::function<void()> handler) = 0;
};

}  // namespace qm
