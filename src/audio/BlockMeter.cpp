/*
 * Splits interleaved stereo into two planes and publishes a level each time 1024 frames are in. A
 * partial block stays in block_, counted by fill_, until later calls complete it.
 */
#include "audio/BlockMeter.h"

#include "audio/PcmFunctions.h"

namespace qm {

void BlockMeter::measure(const float* interleaved, std::uint32_t frames) {
    float* left = block_.floatChannel(0);
    float* right = block_.floatChannel(1);
    for (std::uint32_t i = 0; i < frames; ++i) {
        left[fill_] = interleaved[2 * i];
        right[fill_] = interleaved[2 * i + 1];
        if (++fill_ == blockFrames) {
            block_.setFrameLength(blockFrames);
            level_.store(pcmBufferLevel(block_), std::memory_order_relaxed);
            fill_ = 0;
        }
    }
}

}  // namespace qm
