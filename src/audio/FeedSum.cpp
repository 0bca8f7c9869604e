/*
 * Sums the feeds, then the clip players, into left_ and right_, and writes them out at a gain. sum
 * must run before writeInterleaved with the same frame count, as the planes hold just the latest
 * sum.
 */
#include "audio/FeedSum.h"

#include <algorithm>

namespace qm {

void FeedSum::sum(std::uint32_t frames) {
    std::fill_n(left_.begin(), frames, 0.0f);
    std::fill_n(right_.begin(), frames, 0.0f);
    for (const auto& feed : feeds_) {
        if (!feed->render(feedLeft_.data(), feedRight_.data(), frames)) continue;
        for (std::uint32_t i = 0; i < frames; ++i) {
            left_[i] += feedLeft_[i];
            right_[i] += feedRight_[i];
        }
    }
    for (const auto& player : players_) player->mixInto(left_.data(), right_.data(), frames);
}

void FeedSum::writeInterleaved(float* interleaved, std::uint32_t frames, float gain) {
    const float step = (gain - lastGain_) / static_cast<float>(frames);
    for (std::uint32_t i = 0; i < frames; ++i) {
        // From gain 0 to 1 over 4 frames, g is 0.25, 0.5, 0.75, 1: the last frame lands on the new
        // gain.
        const float g = lastGain_ + step * static_cast<float>(i + 1);
        interleaved[2 * i] = left_[i] * g;
        interleaved[2 * i + 1] = right_[i] * g;
    }
    lastGain_ = gain;
}

}  // namespace qm
