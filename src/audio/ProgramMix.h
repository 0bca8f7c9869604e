#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "audio/BlockMeter.h"
#include "audio/FeedSum.h"
#include "audio/ProgramTap.h"

namespace qm {

// The program mix on the render thread: sums every live channel's program feed (each at its own
// gain), hands the sum to the program tap, then applies the master gain for the output device.
// The master gain and mute never reach the tap; the meter measures what plays, after them (while
// no device plays, what would).
class ProgramMix {
  public:
    static constexpr std::uint32_t maxChunkFrames = FeedSum::maxChunkFrames;

    explicit ProgramMix(ProgramTap& tap) : tap_(tap) {}

    // Main thread, only while nothing renders.
    void setFeeds(std::vector<std::shared_ptr<AudioLiveFeed>> feeds) {
        sum_.setFeeds(std::move(feeds));
    }
    void setPlayers(std::vector<std::shared_ptr<ClipPlayer>> players) {
        sum_.setPlayers(std::move(players));
    }
    // Any thread; ramped over the next render cycle.
    void setMasterGain(float gain) { masterGain_.store(gain, std::memory_order_relaxed); }

    float meterLevel() const { return meter_.level(); }

    // Render thread: mixes `frames` frames into `interleaved` stereo (none: the tap only).
    void render(float* interleaved, std::uint32_t frames);

  private:
    ProgramTap& tap_;
    FeedSum sum_;                                                // render thread
    std::array<float, 2 * FeedSum::maxChunkFrames> unplayed_{};  // render thread
    std::atomic<float> masterGain_{1.0f};
    BlockMeter meter_;
};

}  // namespace qm
