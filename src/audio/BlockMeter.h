#pragma once

#include <atomic>
#include <cstdint>

#include "base/PcmBuffer.h"

namespace qm {

// Measures what a mix plays: gathers interleaved stereo into 1024-frame blocks and keeps the level
// of the last whole block. `measure` on the mix's thread, `level` from any thread.
class BlockMeter {
  public:
    static constexpr std::uint32_t blockFrames = 1024;

    void measure(const float* interleaved, std::uint32_t frames);
    float level() const { return level_.load(std::memory_order_relaxed); }

  private:
    std::atomic<float> level_{0.0f};
    PcmBuffer block_{AudioFormat::common(), blockFrames};  // mix thread
    std::uint32_t fill_ = 0;                               // mix thread
};

}  // namespace qm
