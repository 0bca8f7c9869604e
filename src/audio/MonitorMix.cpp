/*
 * Renders in chunks of at most 2048 frames, the size of FeedSum's planes; the meter reads the
 * written output, so it sees the volume applied.
 */
#include "audio/MonitorMix.h"

#include <algorithm>

namespace qm {

void MonitorMix::render(float* interleaved, std::uint32_t frames) {
    while (frames > 0) {
        const std::uint32_t chunk = std::min(frames, FeedSum::maxChunkFrames);
        sum_.sum(chunk);
        sum_.writeInterleaved(interleaved, chunk, volume_.load(std::memory_order_relaxed));
        meter_.measure(interleaved, chunk);
        interleaved += 2 * chunk;
        frames -= chunk;
    }
}

}  // namespace qm
