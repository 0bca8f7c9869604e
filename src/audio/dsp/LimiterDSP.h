#pragma once

#include "audio/dsp/AudioDSP.h"

namespace qm {

// Peak limiter: a fast envelope brings the level to the ceiling, and a final clamp keeps the
// peaks that outrun the 0.5 ms attack from passing above it.
class LimiterDSP final : public AudioDSP {
  public:
    void prepare(double sampleRate, int channels) override;
    void update(const FilterParams& params) override;
    void process(PcmBuffer& buffer) override;

  private:
    double fs_ = 48000;
    int channels_ = 2;
    double ceiling_ = -1;
    float attack_ = 0;
    float release_ = 0.999f;
    float env_ = 0;
};

}  // namespace qm
