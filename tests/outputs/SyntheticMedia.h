#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "base/PcmBuffer.h"
#include "base/PixelBuffer.h"
#include "outputs/StreamTransport.h"

namespace qm::test {

// A frame whose colour changes with `index`, so encoders see motion.
PixelBufferRef syntheticFrame(int width, int height, int index);

// One 1024-frame block of a 440 Hz tone in the common format, starting at sample `firstSample`.
PcmBuffer toneBlock(std::int64_t firstSample, std::uint32_t frames = 1024);

// Feeds a real-time program from its own thread until destroyed: synthetic frames at `fps` and
// 1024-frame blocks of the tone, stamped from 50 s of host time on.
class SyntheticProgram {
  public:
    SyntheticProgram(int width, int height, int fps, std::function<void(const Frame&)> video,
                     std::function<void(const AudioChunk&)> audio);
    ~SyntheticProgram();
    SyntheticProgram(const SyntheticProgram&) = delete;
    SyntheticProgram& operator=(const SyntheticProgram&) = delete;

  private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Waits (bounded) for a recorder's stop completion.
class StopWaiter {
  public:
    StopWaiter();
    std::function<void(std::optional<std::filesystem::path>)> completion();
    // The reported URL; nullopt also when nothing is reported within `seconds`.
    std::optional<std::filesystem::path> wait(double seconds = 60);
    bool reported() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace qm::test
