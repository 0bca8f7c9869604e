/*
 * Spreads the channels of a buffer over independent spectral processors and gives them common
 * settings. Calling prepare discards them, and with them the learned noise, while update changes
 * settings and keeps what was learned.
 */
#include "audio/dsp/NoiseReductionDSP.h"

#include "audio/dsp/DspMath.h"

namespace qm {

void NoiseReductionDSP::prepare(double, int channels) {
    channels_ = channels;
    chans_.clear();
    for (int i = 0; i < std::max(channels, 1); ++i) {
        chans_.push_back(std::make_unique<SpectralChannel>());
        // A new processor starts with the settings last stored, or the member defaults before any
        // update.
        chans_.back()->setParameters(strength_, smoothing_);
    }
}

void NoiseReductionDSP::update(const FilterParams& params) {
    strength_ = static_cast<float>(dsp::paramOr(params, "strength", 0.7));
    smoothing_ = static_cast<float>(dsp::paramOr(params, "smoothing", 0.5));
    for (auto& channel : chans_) channel->setParameters(strength_, smoothing_);
}

void NoiseReductionDSP::process(PcmBuffer& buffer) {
    const dsp::ChannelSpan span = dsp::channelSpan(buffer, channels_);
    for (int c = 0; c < span.count && c < static_cast<int>(chans_.size()); ++c) {
        chans_[static_cast<std::size_t>(c)]->process(span.samples[static_cast<std::size_t>(c)],
                                                     span.frames);
    }
}

}  // namespace qm
