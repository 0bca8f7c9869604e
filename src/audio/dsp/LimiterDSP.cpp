/*
 * Holds peaks at or below a ceiling with one gain for the channels it processes, followed by a
 * clamp per sample. The envelope rises with a fixed attack and falls with the release parameter;
 * both coefficients depend on the rate stored by prepare.
 */
#include "audio/dsp/LimiterDSP.h"

#include "audio/dsp/DspMath.h"

namespace qm {

void LimiterDSP::prepare(double sampleRate, int channels) {
    fs_ = sampleRate;
    channels_ = channels;
    env_ = 0;
}

void LimiterDSP::update(const FilterParams& params) {
    ceiling_ = dsp::paramOr(params, "ceilingDb", -1);
    attack_ = static_cast<float>(std::exp(-1.0 / (fs_ * 0.0005)));
    release_ = dsp::smoothingCoefficient(fs_, dsp::paramOr(params, "releaseMs", 80));
}

void LimiterDSP::process(PcmBuffer& buffer) {
    const dsp::ChannelSpan span = dsp::channelSpan(buffer, channels_);
    if (span.count == 0) return;
    const auto ceiling = static_cast<float>(ceiling_);
    const float ceilingLinear = std::pow(10.0f, ceiling / 20.0f);
    for (std::uint32_t i = 0; i < span.frames; ++i) {
        const float peak = span.peak(i);
        const float c = env_ < peak ? attack_ : release_;
        env_ = env_ * c + peak * (1 - c);
        // The lower bound of 1e-6 reads silence as -120 dB and avoids the logarithm of zero.
        const float level = 20.0f * std::log10(std::max(env_, 1e-6f));
        const float gain = level > ceiling ? std::pow(10.0f, (level - ceiling) / -20.0f) : 1.0f;
        for (int ch = 0; ch < span.count; ++ch) {
            float& sample = span.samples[static_cast<std::size_t>(ch)][i];
            // With a ceiling of -1 dB, a sudden 1.0 after silence lifts the envelope to only about
            // 0.04 at 48000 Hz, so the gain is still 1 and the clamp cuts the sample to 0.891.
            sample = std::clamp(sample * gain, -ceilingLinear, ceilingLinear);
        }
    }
}

}  // namespace qm
