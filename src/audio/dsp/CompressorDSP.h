#pragma once

#include "audio/dsp/AudioDSP.h"

namespace qm {

// Hard-knee compressor with a peak envelope linked across channels and make-up gain.
class CompressorDSP final : public AudioDSP {
  public:
    void prepare(double sampleRate, int channels) override;
    void update(const FilterParams& params) override;
    void process(PcmBuffer& buffer) override;

  private:
    double fs_ = 48000;
    int channels_ = 2;
    double threshold_ = -18;
    double ratio_ = 3;
    double makeup_ = 0;
    float attack_ = 0.99f;
    float release_ = 0.999f;
    float env_ = 0;
};

}  // namespace qm
