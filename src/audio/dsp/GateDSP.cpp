/*
 * Turns the level down to a floor when the signal stays under a threshold, with one gain for the
 * channels it processes. A detector opens the gate, a counter holds it open, and a smoothed gain
 * moves towards the resulting target.
 */
#include "audio/dsp/GateDSP.h"

#include "audio/dsp/DspMath.h"

namespace qm {

void GateDSP::prepare(double sampleRate, int channels) {
    fs_ = sampleRate;
    channels_ = channels;
    // Starts open, so the beginning of a stream is not faded in.
    gain_ = 1;
    detEnv_ = 0;
}

void GateDSP::update(const FilterParams& params) {
    threshold_ = dsp::paramOr(params, "threshold", -45);
    // Range is an attenuation: 60 dB gives 0.001, and 0 dB gives 1, which never turns anything
    // down.
    floorGain_ = static_cast<float>(std::pow(10.0, -dsp::paramOr(params, "rangeDb", 60) / 20));
    attack_ = dsp::smoothingCoefficient(fs_, dsp::paramOr(params, "attackMs", 2));
    release_ = dsp::smoothingCoefficient(fs_, dsp::paramOr(params, "releaseMs", 150));
    // A damaged stored hold (negative, huge or not a number) becomes no hold or ten seconds.
    const double hold = std::trunc(fs_ * dsp::paramOr(params, "holdMs", 80) / 1000);
    holdSamples_ =
        std::isfinite(hold) ? static_cast<std::int64_t>(std::clamp(hold, 0.0, fs_ * 10)) : 0;
}

void GateDSP::process(PcmBuffer& buffer) {
    const dsp::ChannelSpan span = dsp::channelSpan(buffer, channels_);
    if (span.count == 0) return;
    const auto threshold = static_cast<float>(threshold_);
    for (std::uint32_t i = 0; i < span.frames; ++i) {
        // Rises at once and falls by 1 % per sample, about 20 dB in 230 samples, so zero crossings
        // do not close the gate.
        detEnv_ = std::max(span.peak(i), detEnv_ * 0.99f);
        float target = floorGain_;
        if (20.0f * std::log10(std::max(detEnv_, 1e-6f)) > threshold) {
            // Reloaded while above the threshold, so the hold runs from the last loud sample: 80
            // ms at 48000 Hz is 3840 samples.
            holdCounter_ = holdSamples_;
            target = 1;
        } else if (holdCounter_ >= 1) {
            --holdCounter_;
            target = 1;
        }
        const float c = gain_ < target ? attack_ : release_;
        gain_ = gain_ * c + target * (1 - c);
        span.scale(i, gain_);
    }
}

}  // namespace qm
