#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "audio/BlockMeter.h"
#include "audio/FeedSum.h"

namespace qm {

// One monitor bus's mix on its playback thread: sums every channel's feed for the bus, plays the
// sum at the bus volume and measures each 1024-frame block it plays (blocks of other sizes are
// gathered into 1024 frames).
class MonitorMix {
  public:
    // Main thread, only while nothing renders.
    void setFeeds(std::vector<std::shared_ptr<AudioLiveFeed>> feeds) {
        sum_.setFeeds(std::move(feeds));
    }
    void setPlayers(std::vector<std::shared_ptr<ClipPlayer>> players) {
        sum_.setPlayers(std::move(players));
    }
    // Any thread; ramped over the next render cycle.
    void setVolume(float volume) { volume_.store(volume, std::memory_order_relaxed); }
    // The level of the last whole block played, after the volume.
    float meterLevel() const { return meter_.level(); }

    // Playback thread.
    void render(float* interleaved, std::uint32_t frames);

  private:
    FeedSum sum_;
    std::atomic<float> volume_{1.0f};
    BlockMeter meter_;
};

}  // namespace qm
