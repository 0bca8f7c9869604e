#include "audio/MonitorMix.h"

#include <algorithm>

#include "audio/PcmFunctions.h"

namespace qm {

void MonitorMix::render(float* interleaved, std::uint32_t frames) {
    while (frames > 0) {
        const std::uint32_t chunk = std::min(frames, FeedSum::maxChunkFrames);
        sum_.sum(chunk);
        sum_.writeInterleaved(interleaved, chunk, volume_.load(std::memory_order_relaxed));
        measure(interleaved, chunk);
        interleaved += 2 * chunk;
        frames -= chunk;
    }
}

void MonitorMix::measure(const float* interleaved, std::uint32_t frames) {
    float* left = meterBlock_.floatChannel(0);
    float* right = meterBlock_.floatChannel(1);
    for (std::uint32_t i = 0; i < frames; ++i) {
        left[meterFill_] = interleaved[2 * i];
        right[meterFill_] = interleaved[2 * i + 1];
        if (++meterFill_ == meterFrames) {
            meterBlock_.setFrameLength(meterFrames);
            meter_.store(pcmBufferLevel(meterBlock_), std::memory_order_relaxed);
            meterFill_ = 0;
        }
    }
}

}  // namespace qm
