#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "audio/dsp/AudioFilterKind.h"
#include "base/PcmBuffer.h"

namespace qm::dsp {

// One-pole smoothing coefficient for a time constant given in milliseconds (at least 0.1 ms).
inline float smoothingCoefficient(double sampleRate, double milliseconds) {
    const double seconds = std::max(milliseconds / 1000.0, 0.0001);
    return static_cast<float>(std::exp(-1.0 / (sampleRate * seconds)));
}

inline double paramOr(const FilterParams& params, const std::string& key, double fallback) {
    auto found = params.find(key);
    return found == params.end() ? fallback : found->second;
}

// The channel samples a block processes: the smaller of its own count and the buffer's (at most
// `maxChannels`); none without float channel data.
struct ChannelSpan {
    static constexpr int maxChannels = 16;
    std::array<float*, maxChannels> samples{};
    int count = 0;
    std::uint32_t frames = 0;

    float peak(std::uint32_t i) const {
        float value = 0;
        for (int c = 0; c < count; ++c) value = std::max(value, std::fabs(samples[c][i]));
        return value;
    }
    void scale(std::uint32_t i, float gain) const {
        for (int c = 0; c < count; ++c) samples[c][i] *= gain;
    }
};

inline ChannelSpan channelSpan(PcmBuffer& buffer, int blockChannels) {
    ChannelSpan span;
    if (buffer.floatChannel(0) == nullptr) return span;
    span.count = std::min({blockChannels, buffer.format().channelCount, ChannelSpan::maxChannels});
    for (int c = 0; c < span.count; ++c) span.samples[c] = buffer.floatChannel(c);
    span.frames = buffer.frameLength();
    return span;
}

}  // namespace qm::dsp
