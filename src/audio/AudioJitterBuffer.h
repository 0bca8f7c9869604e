#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "base/PcmBuffer.h"

namespace qm {

// Lock-free single-producer, single-consumer stereo ring between a channel's producer thread and
// a render thread. Playback waits for `targetFrames`, trims back to it above `highWaterFrames`,
// fades in after every start or trim and fades out into re-buffering when it runs dry. Overflows,
// trims and underruns are counted for the channel-health report.
class AudioJitterBuffer {
  public:
    static constexpr int fadeFrames = 240;

    // `capacity` must be a power of two.
    AudioJitterBuffer(std::int64_t capacity, std::int64_t targetFrames,
                      std::int64_t highWaterFrames);
    AudioJitterBuffer(const AudioJitterBuffer&) = delete;
    AudioJitterBuffer& operator=(const AudioJitterBuffer&) = delete;

    // Producer: appends one block whole, or drops it whole when it does not fit.
    void write(const PcmBuffer& block);
    // Consumer (real-time): fills `frames` frames of `left` and `right` (`right` may equal
    // `left`) at a gain ramped from the previous read's. Returns whether any audio was delivered.
    bool read(float* left, float* right, std::int64_t frames, float gain);
    // Empties the ring and returns it to buffering; only while no consumer reads it.
    void reset();

    std::int64_t capacity() const { return capacity_; }
    std::int64_t fill() const {
        return head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_acquire);
    }
    std::int64_t underruns() const { return underruns_.load(std::memory_order_relaxed); }
    std::int64_t trims() const { return trims_.load(std::memory_order_relaxed); }
    std::int64_t overflows() const { return overflows_.load(std::memory_order_relaxed); }

  private:
    const std::int64_t capacity_;
    const std::int64_t mask_;
    const std::int64_t targetFrames_;
    const std::int64_t highWaterFrames_;
    std::unique_ptr<float[]> storage_;  // interleaved left, right
    std::atomic<std::int64_t> head_{0};
    std::atomic<std::int64_t> tail_{0};
    std::atomic<std::int64_t> underruns_{0};
    std::atomic<std::int64_t> trims_{0};
    std::atomic<std::int64_t> overflows_{0};
    // Consumer side only.
    bool buffering_ = true;
    int rampInLeft_ = 0;
    float lastGain_ = 0;
};

}  // namespace qm
