#pragma once

#include <array>

#include "audio/dsp/AudioDSP.h"
#include "audio/dsp/BiquadSection.h"

namespace qm {

// Four-section equaliser: high-pass, low shelf at 110 Hz, peaking mid, high shelf at 8 kHz. A
// section whose gain is under 0.1 dB (or a high-pass at 22 Hz or below) is bypassed.
class EQDSP final : public AudioDSP {
  public:
    void prepare(double sampleRate, int channels) override;
    void update(const FilterParams& params) override;
    void process(PcmBuffer& buffer) override;

  private:
    double fs_ = 48000;
    int channels_ = 2;
    BiquadSection hp_, low_, mid_, high_;
};

}  // namespace qm
