#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/AudioLiveFeed.h"
#include "audio/ClipPlayer.h"

namespace qm {

// The render-thread core of a mix: sums its feeds (each at its own gain) and its clip players (each
// at its own volume) into two planes and writes the sum interleaved at an output gain ramped
// across the cycle.
//
// `setFeeds` and `setPlayers` on the main thread only while nothing renders; the rest on the
// render thread.
class FeedSum {
  public:
    static constexpr std::uint32_t maxChunkFrames = 2048;

    void setFeeds(std::vector<std::shared_ptr<AudioLiveFeed>> feeds) { feeds_ = std::move(feeds); }
    void setPlayers(std::vector<std::shared_ptr<ClipPlayer>> players) {
        players_ = std::move(players);
    }
    // Sums `frames` (at most `maxChunkFrames`) of every feed and player into `left()` and
    // `right()`.
    void sum(std::uint32_t frames);
    const float* left() const { return left_.data(); }
    const float* right() const { return right_.data(); }
    // Writes the sum's `frames` frames interleaved at `gain`, ramped from the last call's gain.
    void writeInterleaved(float* interleaved, std::uint32_t frames, float gain);

  private:
    std::vector<std::shared_ptr<AudioLiveFeed>> feeds_;
    std::vector<std::shared_ptr<ClipPlayer>> players_;
    float lastGain_ = 1.0f;
    std::array<float, maxChunkFrames> left_{}, right_{}, feedLeft_{}, feedRight_{};
};

}  // namespace qm
