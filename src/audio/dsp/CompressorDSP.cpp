/*
 * Lowers the level above a threshold by a ratio, using one envelope for the channels it processes
 * so their balance is kept. The update step turns times into coefficients with the rate stored by
 * prepare, so prepare must come first.
 */
#include "audio/dsp/CompressorDSP.h"

#include "audio/dsp/DspMath.h"

namespace qm {

void CompressorDSP::prepare(double sampleRate, int channels) {
    fs_ = sampleRate;
    channels_ = channels;
    env_ = 0;
}

void CompressorDSP::update(const FilterParams& params) {
    threshold_ = dsp::paramOr(params, "threshold", -18);
    ratio_ = std::max(dsp::paramOr(params, "ratio", 3), 1.0);
    makeup_ = dsp::paramOr(params, "makeupDb", 0);
    attack_ = dsp::smoothingCoefficient(fs_, dsp::paramOr(params, "attackMs", 10));
    release_ = dsp::smoothingCoefficient(fs_, dsp::paramOr(params, "releaseMs", 120));
}

void CompressorDSP::process(PcmBuffer& buffer) {
    const dsp::ChannelSpan span = dsp::channelSpan(buffer, channels_);
    if (span.count == 0) return;
    const auto threshold = static_cast<float>(threshold_);
    // Share of the overshoot to remove. With threshold -18 and ratio 3, an envelope at -6 dB is 12
    // over, so the gain is -8 dB and the result -14 dB. Ratio 1 gives slope 0.
    const float slope = 1.0f - 1.0f / static_cast<float>(ratio_);
    const float makeup = std::pow(10.0f, static_cast<float>(makeup_) / 20.0f);
    for (std::uint32_t i = 0; i < span.frames; ++i) {
        const float peak = span.peak(i);
        const float c = env_ < peak ? attack_ : release_;
        env_ = env_ * c + peak * (1 - c);
        const float over = 20.0f * std::log10(std::max(env_, 1e-6f)) - threshold;
        const float gain = over > 0 ? std::pow(10.0f, -(over * slope) / 20.0f) : 1.0f;
        span.scale(i, gain * makeup);
    }
}

}  // namespace qm
