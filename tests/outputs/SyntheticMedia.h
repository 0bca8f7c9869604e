#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "base/PcmBuffer.h"
#include "base/PixelBuffer.h"

namespace qm::test {

// A frame whose colour changes with `index`, so encoders see motion.
PixelBufferRef syntheticFrame(int width, int height, int index);

// One 1024-frame block of a 440 Hz tone in the common format, starting at sample `firstSample`.
PcmBuffer toneBlock(std::int64_t firstSample, std::uint32_t frames = 1024);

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
