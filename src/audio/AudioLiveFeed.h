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

    struct RingSizes {
        std::int64_t capacity = ringCapacity;
        std::int64_t target = targetFrames;
        std::int64_t highWater = highWaterFrames;
        bool operator==(const RingSizes&) const = default;
    };
    // The ring for a producer that hands over up to `burstFrames` at once (a capture source
    // with a fixed latency delivers that much at a time, however little the stream asked for):
    // playback waits for a burst and a margin, so that the next burst comes before the ring
    // runs dry, and trims only above two bursts more. Producers of small blocks keep the
    // default sizes, and so their latency.
    static RingSizes ringSizesFor(std::int64_t burstFrames);

    explicit AudioLiveFeed(std::int64_t burstFrames = 0)
        : AudioLiveFeed(ringSizesFor(burstFrames)) {}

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
    explicit AudioLiveFeed(const RingSizes& sizes)
        : ring_(sizes.capacity, sizes.target, sizes.highWater) {}

    AudioJitterBuffer ring_;
    std::atomic<std::uint32_t> gainBits_{std::bit_cast<std::uint32_t>(1.0f)};
};

}  // namespace qm
