#pragma once

#include <cstdint>

#include "audio/dsp/AudioDSP.h"

namespace qm {

// Noise gate with an instant-rise detector, a hold time and separate attack and release.
class GateDSP final : public AudioDSP {
  public:
    void prepare(double sampleRate, int channels) override;
    void update(const FilterParams& params) override;
    void process(PcmBuffer& buffer) override;

    float currentGain() const { return gain_; }

  private:
    double fs_ = 48000;
    int channels_ = 2;
    double threshold_ = -45;
    float floorGain_ = 0.001f;
    float attack_ = 0.9f;
    float release_ = 0.999f;
    std::int64_t holdSamples_ = 0;
    float gain_ = 1;
    std::int64_t holdCounter_ = 0;
    float detEnv_ = 0;
};

}  // namespace qm
