#include "audio/ProgramMix.h"

#include <algorithm>

namespace qm {

void ProgramMix::render(float* interleaved, std::uint32_t frames) {
    while (frames > 0) {
        const std::uint32_t chunk = std::min(frames, maxChunkFrames);
        renderChunk(interleaved, chunk);
        if (interleaved != nullptr) interleaved += 2 * chunk;
        frames -= chunk;
    }
}

void ProgramMix::renderChunk(float* interleaved, std::uint32_t frames) {
    std::fill_n(mixLeft_.begin(), frames, 0.0f);
    std::fill_n(mixRight_.begin(), frames, 0.0f);
    for (const auto& feed : feeds_) {
        if (!feed->render(feedLeft_.data(), feedRight_.data(), frames)) continue;
        for (std::uint32_t i = 0; i < frames; ++i) {
            mixLeft_[i] += feedLeft_[i];
            mixRight_[i] += feedRight_[i];
        }
    }
    tap_.push(mixLeft_.data(), mixRight_.data(), frames);
    if (interleaved == nullptr) return;
    const float master = masterGain_.load(std::memory_order_relaxed);
    const float step = (master - lastMaster_) / static_cast<float>(frames);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const float gain = lastMaster_ + step * static_cast<float>(i + 1);
        interleaved[2 * i] = mixLeft_[i] * gain;
        interleaved[2 * i + 1] = mixRight_[i] * gain;
    }
    lastMaster_ = master;
}

}  // namespace qm
