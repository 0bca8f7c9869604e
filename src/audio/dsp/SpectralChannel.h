#pragma once

#include <fftw3.h>

#include <array>
#include <cstdint>
#include <vector>

#include "audio/dsp/AudioDSP.h"

namespace qm {

// One audio channel of the spectral noise reduction: 1024-sample Hann frames at a hop of 512,
// a per-bin noise floor that follows the quietest magnitudes, smoothed gains, overlap-add.
// All buffers are made once; `process` never allocates for blocks of up to `maxBlockFrames`.
class SpectralChannel {
  public:
    static constexpr int n = 1024;
    static constexpr int hop = 512;
    static constexpr int half = 512;
    static constexpr std::size_t maxBlockFrames = AudioDSP::maxBlockFrames;

    SpectralChannel();
    ~SpectralChannel();
    SpectralChannel(const SpectralChannel&) = delete;
    SpectralChannel& operator=(const SpectralChannel&) = delete;

    void setParameters(float strength, float smoothing) {
        strength_ = strength;
        smoothing_ = smoothing;
    }
    // In place; the output lags the input by the frame pipeline.
    void process(float* samples, std::uint32_t count);

  private:
    void processFrame();

    float* windowed_;          // FFTW input, n floats
    fftwf_complex* spectrum_;  // FFTW spectrum, half + 1 bins
    float* frameOut_;          // FFTW output, n floats
    fftwf_plan forward_;
    fftwf_plan inverse_;
    std::array<float, n> window_{};
    std::array<float, n> overlap_{};
    std::array<float, half> noiseMag_{};
    std::array<float, half> prevGain_{};
    std::vector<float> inputFIFO_;
    std::vector<float> outputFIFO_;
    float strength_ = 0.7f;
    float smoothing_ = 0.5f;
};

}  // namespace qm
