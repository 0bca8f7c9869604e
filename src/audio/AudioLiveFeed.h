#pragma once

#include <atomic>
#include <bit>
#include <cstdint>

#include "audio/AudioJitterBuffer.h"

namespace qm {

// One feed of one channel into one mix: a ring and a gain that the main thread sets and the
// render thread reads.
class AudioLiveFeed {
  public:
    static constexpr std::int64_t ringCapacity = 32768;
    static constexpr std::int64_t targetFrames = 3072;
    static constexpr std::int64_t highWaterFrames = 16384;

    AudioLiveFeed() : ring_(ringCapacity, targetFrames, highWaterFrames) {}

    AudioJitterBuffer& ring() { return ring_; }
    const AudioJitterBuffer& ring() const { return ring_; }
    void setGain(float gain) {
        gainBits_.store(std::bit_cast<std::uint32_t>(gain), std::memory_order_relaxed);
    }
    float gain() const { return std::bit_cast<float>(gainBits_.load(std::memory_order_relaxed)); }

    // Render thread: fills one cycle; returns false when it delivered silence only.
    bool render(float* left, float* right, std::int64_t frames) {
        return ring_.read(left, right, frames, gain());
    }

  private:
    AudioJitterBuffer ring_;
    std::atomic<std::uint32_t> gainBits_{std::bit_cast<std::uint32_t>(1.0f)};
};

}  // namespace qm
