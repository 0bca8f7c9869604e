#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "audio/ProgramAudioSinks.h"
#include "audio/PublishedSnapshot.h"

namespace qm {

// Carries the program mix from the render thread to the sinks: the render thread pushes frames
// of any count into a lock-free ring; the tap thread cuts them into contiguous 1024-frame blocks
// of the common format and hands each to the sinks with the host time of its first frame.
class ProgramTap {
  public:
    static constexpr std::uint32_t blockFrames = 1024;
    static constexpr std::int64_t capacity = 16384;

    // `threaded` false: nothing delivers until `deliverPending` is called (tests).
    ProgramTap(ProgramAudioSinks& sinks, bool threaded);
    ~ProgramTap();
    ProgramTap(const ProgramTap&) = delete;
    ProgramTap& operator=(const ProgramTap&) = delete;

    // Render thread: never blocks; frames that do not fit are dropped and counted.
    void push(const float* left, const float* right, std::uint32_t frames);
    // Main thread: the next pushed frame plays at `hostTime`.
    void anchor(double hostTime);
    // Delivers every complete block; returns how many.
    int deliverPending();

    std::int64_t droppedFrames() const { return dropped_.load(std::memory_order_relaxed); }

  private:
    void run();

    ProgramAudioSinks& sinks_;
    std::unique_ptr<float[]> storage_;  // interleaved left, right
    std::atomic<std::int64_t> head_{0};
    std::atomic<std::int64_t> tail_{0};
    std::atomic<std::int64_t> dropped_{0};
    // A pushed frame and the host time at which it plays.
    struct Anchor {
        std::int64_t frame = 0;
        double time = 0;
    };
    PublishedSnapshot<Anchor> anchor_;
    PcmBuffer block_{AudioFormat::common(), blockFrames};  // tap thread
    std::atomic<std::uint32_t> wake_{0};  // bumped when a block completes, and to stop
    std::atomic<bool> running_{true};
    std::thread thread_;
};

}  // namespace qm
