/*
 * Passes stereo audio between two threads through a ring with two growing counters. `write`
 * advances the head and `read` the tail, so neither needs a lock; each side's acquire load pairs
 * with the other's release store. The difference of the counters is the fill, and they are masked
 * only to address a slot. `read` also switches between buffering and playing.
 */
#include "audio/AudioJitterBuffer.h"

#include <algorithm>
#include <cstdlib>

namespace qm {

AudioJitterBuffer::AudioJitterBuffer(std::int64_t capacity, std::int64_t targetFrames,
                                     std::int64_t highWaterFrames)
    : capacity_(capacity),
      mask_(capacity - 1),
      targetFrames_(targetFrames),
      highWaterFrames_(highWaterFrames) {
    // The mask replaces a modulo only for a power of two: capacity 8 gives mask 7, and position 10
    // lands in slot 2.
    if (capacity <= 0 || (capacity & (capacity - 1)) != 0) std::abort();
    storage_ = std::make_unique<float[]>(static_cast<std::size_t>(capacity * 2));
}

void AudioJitterBuffer::write(const PcmBuffer& block) {
    const float* left = block.floatChannel(0);
    const std::int64_t frames = block.frameLength();
    if (left == nullptr || frames == 0 || frames > capacity_) return;
    const float* right = block.format().channelCount > 1 ? block.floatChannel(1) : left;
    const std::int64_t head = head_.load(std::memory_order_relaxed);
    const std::int64_t tail = tail_.load(std::memory_order_acquire);
    // The tail read here may lag behind the reader, which can only understate the free space.
    if (capacity_ - (head - tail) < frames) {
        overflows_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    float* storage = storage_.get();
    for (std::int64_t i = 0; i < frames; ++i) {
        const std::int64_t slot = ((head + i) & mask_) * 2;
        storage[slot] = left[i];
        storage[slot + 1] = right[i];
    }
    // Published after the samples, so the reader never sees a frame that is not yet written.
    head_.store(head + frames, std::memory_order_release);
}

void AudioJitterBuffer::reset() {
    // Moves only the reader's index, so a producer may keep writing; the last gain is kept for the
    // next ramp.
    tail_.store(head_.load(std::memory_order_acquire), std::memory_order_release);
    buffering_ = true;
    rampInLeft_ = 0;
    underruns_.store(0, std::memory_order_relaxed);
    trims_.store(0, std::memory_order_relaxed);
    overflows_.store(0, std::memory_order_relaxed);
}

bool AudioJitterBuffer::read(float* left, float* right, std::int64_t frames, float gain) {
    if (frames < 1 || left == nullptr) return false;
    if (right == nullptr) right = left;
    std::int64_t tail = tail_.load(std::memory_order_relaxed);
    std::int64_t available = head_.load(std::memory_order_acquire) - tail;
    if (buffering_) {
        if (available < targetFrames_) {
            std::fill(left, left + frames, 0.0f);
            std::fill(right, right + frames, 0.0f);
            lastGain_ = gain;
            return false;
        }
        buffering_ = false;
        rampInLeft_ = fadeFrames;
    }
    if (available > highWaterFrames_) {
        // With 20000 frames waiting, a limit of 16384 and a target of 3072, the oldest 16928
        // frames are skipped.
        tail += available - targetFrames_;
        trims_.fetch_add(1, std::memory_order_relaxed);
        rampInLeft_ = fadeFrames;
        available = targetFrames_;
    }
    const std::int64_t count = std::min(available, frames);
    // Divided by the full request, so the new gain is reached at the next read's first frame.
    const float step = (gain - lastGain_) / static_cast<float>(frames);
    const float* storage = storage_.get();
    for (std::int64_t i = 0; i < count; ++i) {
        float g = lastGain_ + step * static_cast<float>(i);
        if (rampInLeft_ >= 1) {
            // Runs from 0 with 240 frames left to 239/240 with 1 left, and carries over into later
            // reads.
            g *= 1.0f - static_cast<float>(rampInLeft_) / fadeFrames;
            --rampInLeft_;
        }
        const std::int64_t slot = ((tail + i) & mask_) * 2;
        left[i] = g * storage[slot];
        if (right != left) right[i] = g * storage[slot + 1];
    }
    tail_.store(tail + count, std::memory_order_release);
    lastGain_ = gain;
    if (available >= frames) return true;

    const std::int64_t fade = std::min<std::int64_t>(count, fadeFrames);
    for (std::int64_t j = 0; j < fade; ++j) {
        // The last delivered frame gets 0, so it meets the silence after it without a step.
        const float scale = static_cast<float>(fade - 1 - j) / static_cast<float>(fade);
        left[count - fade + j] *= scale;
        if (right != left) right[count - fade + j] *= scale;
    }
    std::fill(left + count, left + frames, 0.0f);
    std::fill(right + count, right + frames, 0.0f);
    buffering_ = true;
    underruns_.fetch_add(1, std::memory_order_relaxed);
    return available > 0;
}

}  // namespace qm
