/*
 * Runs samples in place through up to four filter sections in series. The update step decides
 * which sections are bypassed and designs the others for the rate stored by prepare; process then
 * collects the active ones and skips the rest.
 */
#include "audio/dsp/EQDSP.h"

#include <cmath>

#include "audio/dsp/DspMath.h"

namespace qm {

namespace {
constexpr double lowShelfHz = 110;
constexpr double highShelfHz = 8000;
// Lies just above the parameter's default of 20 Hz, so an untouched high-pass stays off.
constexpr double highPassOffHz = 22;
constexpr double minimumGainDb = 0.1;
}  // namespace

void EQDSP::prepare(double sampleRate, int channels) {
    fs_ = sampleRate;
    channels_ = channels;
    // Also clears the filter memories, so old audio does not ring into the new stream.
    for (BiquadSection* section : {&hp_, &low_, &mid_, &high_}) section->setChannels(channels);
}

void EQDSP::update(const FilterParams& params) {
    auto hpf = params.find("hpfHz");
    hp_.setBypass(hpf == params.end() || hpf->second <= highPassOffHz);
    // The bypass test also guards the iterator: an absent key has set bypass, so `hpf` is not
    // dereferenced at the end.
    if (!hp_.bypass()) hp_.designHighPass(fs_, hpf->second);

    const double lowGain = dsp::paramOr(params, "lowGain", 0);
    low_.setBypass(std::fabs(lowGain) < minimumGainDb);
    if (!low_.bypass()) low_.designLowShelf(fs_, lowShelfHz, lowGain);

    const double midGain = dsp::paramOr(params, "midGain", 0);
    mid_.setBypass(std::fabs(midGain) < minimumGainDb);
    if (!mid_.bypass()) {
        mid_.designPeaking(fs_, dsp::paramOr(params, "midHz", 1000),
                           dsp::paramOr(params, "midQ", 1), midGain);
    }

    const double highGain = dsp::paramOr(params, "highGain", 0);
    high_.setBypass(std::fabs(highGain) < minimumGainDb);
    if (!high_.bypass()) high_.designHighShelf(fs_, highShelfHz, highGain);
}

void EQDSP::process(PcmBuffer& buffer) {
    // A fixed array on the stack avoids allocating on the audio path.
    std::array<BiquadSection*, 4> active{};
    int count = 0;
    for (BiquadSection* section : {&hp_, &low_, &mid_, &high_}) {
        if (!section->bypass()) active[static_cast<std::size_t>(count++)] = section;
    }
    if (count == 0) return;
    const dsp::ChannelSpan span = dsp::channelSpan(buffer, channels_);
    // Channel by channel is fine because each section keeps separate memories per channel, and `c`
    // stays below the count given to setChannels.
    for (int c = 0; c < span.count; ++c) {
        float* samples = span.samples[static_cast<std::size_t>(c)];
        for (std::uint32_t i = 0; i < span.frames; ++i) {
            float x = samples[i];
            for (int s = 0; s < count; ++s) x = active[static_cast<std::size_t>(s)]->process(c, x);
            samples[i] = x;
        }
    }
}

}  // namespace qm
