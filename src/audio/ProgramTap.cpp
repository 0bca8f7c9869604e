/*
 * Moves frames through a ring from one pushing thread to one delivering thread. `head_` and
 * `tail_` count frames from the start without wrapping; `push` advances the first and
 * `deliverPending` the second. The same count serves as a clock: an anchor ties one frame number
 * to a host time, and each block's time follows from its distance to that frame.
 */
#include "audio/ProgramTap.h"

namespace qm {

ProgramTap::ProgramTap(ProgramAudioSinks& sinks, bool threaded)
    : sinks_(sinks), storage_(std::make_unique<float[]>(capacity * 2)) {
    block_.setFrameLength(blockFrames);
    if (threaded) thread_ = std::thread([this] { run(); });
}

ProgramTap::~ProgramTap() {
    running_.store(false);
    wake_.fetch_add(1, std::memory_order_release);
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void ProgramTap::push(const float* left, const float* right, std::uint32_t frames) {
    const std::int64_t head = head_.load(std::memory_order_relaxed);
    const std::int64_t tail = tail_.load(std::memory_order_acquire);
    // A push goes in whole or not at all: with 16000 frames queued, 384 are free and a push of 480
    // drops all 480.
    if (capacity - (head - tail) < frames) {
        dropped_.fetch_add(frames, std::memory_order_relaxed);
        return;
    }
    float* storage = storage_.get();
    for (std::uint32_t i = 0; i < frames; ++i) {
        // The mask acts as a modulo because `capacity` is a power of two: frame 16385 lands in
        // slot pair 1, at index 2.
        const std::int64_t slot = ((head + i) & (capacity - 1)) * 2;
        storage[slot] = left[i];
        storage[slot + 1] = right[i];
    }
    head_.store(head + frames, std::memory_order_release);
    // Wakes the tap thread only when this push reaches a block boundary: 480 frames after frame
    // 1000 do, 480 after frame 0 don't.
    if ((head % blockFrames) + frames >= blockFrames) {
        wake_.fetch_add(1, std::memory_order_release);
        wake_.notify_one();
    }
}

void ProgramTap::anchor(double hostTime) {
    anchor_.publish(
        std::make_shared<const Anchor>(Anchor{head_.load(std::memory_order_acquire), hostTime}));
}

int ProgramTap::deliverPending() {
    int delivered = 0;
    std::int64_t tail = tail_.load(std::memory_order_relaxed);
    while (head_.load(std::memory_order_acquire) - tail >= blockFrames) {
        float* left = block_.floatChannel(0);
        float* right = block_.floatChannel(1);
        const float* storage = storage_.get();
        for (std::uint32_t i = 0; i < blockFrames; ++i) {
            const std::int64_t slot = ((tail + i) & (capacity - 1)) * 2;
            left[i] = storage[slot];
            right[i] = storage[slot + 1];
        }
        const std::shared_ptr<const Anchor> anchor = anchor_.load();
        // The difference is signed, so frames pushed before the anchor get earlier times. With
        // frame 1504 anchored at 10.0 s, the block starting at frame 1024 gets 9.99 s at 48 kHz.
        const double time =
            anchor->time + double(tail - anchor->frame) / AudioFormat::common().sampleRate;
        tail += blockFrames;
        // The frames are already copied to `block_`, so their slots are released before the sinks
        // run and a slow sink doesn't hold them.
        tail_.store(tail, std::memory_order_release);
        sinks_.deliver(block_, time);
        ++delivered;
    }
    return delivered;
}

void ProgramTap::run() {
    while (running_.load()) {
        // Read before the ring is checked: if a push completes a block between the check and the
        // wait, `wake_` no longer equals `seen` and the wait returns at once.
        const std::uint32_t seen = wake_.load(std::memory_order_acquire);
        if (head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_relaxed) <
            blockFrames) {
            wake_.wait(seen, std::memory_order_acquire);
            continue;
        }
        deliverPending();
    }
}

}  // namespace qm
