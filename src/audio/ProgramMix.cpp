/*
 * Renders requests of any length in chunks that fit the fixed buffers, tapping each sum before the
 * master gain is applied.
 */
#include "audio/ProgramMix.h"

#include <algorithm>

namespace qm {

void ProgramMix::render(float* interleaved, std::uint32_t frames) {
    while (frames > 0) {
        const std::uint32_t chunk = std::min(frames, maxChunkFrames);
        sum_.sum(chunk);
        tap_.push(sum_.left(), sum_.right(), chunk);
        // Without a device buffer, scratch space takes the output, so the meter keeps running.
        float* out = interleaved != nullptr ? interleaved : unplayed_.data();
        sum_.writeInterleaved(out, chunk, masterGain_.load(std::memory_order_relaxed));
        meter_.measure(out, chunk);
        if (interleaved != nullptr) interleaved += 2 * chunk;
        frames -= chunk;
    }
}

}  // namespace qm
