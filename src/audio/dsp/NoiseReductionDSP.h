#pragma once

#include <memory>
#include <vector>

#include "audio/dsp/AudioDSP.h"
#include "audio/dsp/SpectralChannel.h"

namespace qm {

// Spectral noise gate that learns the noise floor as it runs; one `SpectralChannel` per channel.
class NoiseReductionDSP final : public AudioDSP {
  public:
    void prepare(double sampleRate, int channels) override;
    void update(const FilterParams& params) override;
    void process(PcmBuffer& buffer) override;

  private:
    int channels_ = 2;
    std::vector<std::unique_ptr<SpectralChannel>> chans_;
    float strength_ = 0.7f;
    float smoothing_ = 0.5f;
};

}  // namespace qm
