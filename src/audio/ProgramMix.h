#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "audio/AudioLiveFeed.h"
#include "audio/ProgramTap.h"

namespace qm {

// The program mix on the render thread: sums every live channel's program feed (each at its own
// gain), hands the sum to the program tap, then applies the master gain for the output device.
// The master gain and mute never reach the tap.
class ProgramMix {
  public:
    static constexpr std::uint32_t maxChunkFrames = 2048;

    explicit ProgramMix(ProgramTap& tap) : tap_(tap) {}

    // Main thread, only while nothing renders.
    void setFeeds(std::vector<std::shared_ptr<AudioLiveFeed>> feeds) { feeds_ = std::move(feeds); }
    // Any thread; ramped over the next render cycle.
    void setMasterGain(float gain) { masterGain_.store(gain, std::memory_order_relaxed); }

    // Render thread: mixes `frames` frames into `interleaved` stereo (none: the tap only).
    void render(float* interleaved, std::uint32_t frames);

  private:
    void renderChunk(float* interleaved, std::uint32_t frames);

    ProgramTap& tap_;
    std::vector<std::shared_ptr<AudioLiveFeed>> feeds_;
    std::atomic<float> masterGain_{1.0f};
    // Render thread only.
    float lastMaster_ = 1.0f;
    std::array<float, maxChunkFrames> mixLeft_{}, mixRight_{}, feedLeft_{}, feedRight_{};
};

}  // namespace qm
