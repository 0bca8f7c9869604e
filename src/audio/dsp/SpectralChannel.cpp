/*
 * Reduces steady noise in one channel by lowering the frequency bins that lie near a learned noise
 * level. Incoming samples queue up until a full frame is present; processFrame transforms it,
 * scales its bins and adds the result to an overlap buffer. After each frame one hop of finished
 * output is queued and one hop of input dropped, so successive frames overlap. Blocks of any size
 * can therefore be fed in, with the output delayed.
 */
#include "audio/dsp/SpectralChannel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <numbers>

namespace qm {

namespace {
// FFTW's planner is not thread-safe; executing plans is.
std::mutex& plannerLock() {
    static std::mutex lock;
    return lock;
}
}  // namespace

SpectralChannel::SpectralChannel() {
    windowed_ = fftwf_alloc_real(n);
    frameOut_ = fftwf_alloc_real(n);
    spectrum_ = fftwf_alloc_complex(half + 1);
    {
        std::lock_guard guard(plannerLock());
        // A plan is tied to the arrays it was made with, so processFrame has to use exactly these
        // buffers.
        forward_ = fftwf_plan_dft_r2c_1d(n, windowed_, spectrum_, FFTW_ESTIMATE);
        inverse_ = fftwf_plan_dft_c2r_1d(n, spectrum_, frameOut_, FFTW_ESTIMATE);
    }
    if (windowed_ == nullptr || frameOut_ == nullptr || spectrum_ == nullptr ||
        forward_ == nullptr || inverse_ == nullptr) {
        std::abort();
    }
    for (int i = 0; i < n; ++i) {
        // A Hann window divided by n, not n - 1, so that overlapping copies add up to a constant
        // level.
        window_[static_cast<std::size_t>(i)] =
            static_cast<float>(0.5 * (1 - std::cos(2 * std::numbers::pi * i / n)));
    }
    noiseMag_.fill(0.0001f);
    prevGain_.fill(1.0f);
    // Fewer than n input samples remain between calls, so a block of up to maxBlockFrames fits
    // without reallocating.
    inputFIFO_.reserve(maxBlockFrames + n);
    outputFIFO_.reserve(maxBlockFrames + n);
}

SpectralChannel::~SpectralChannel() {
    {
        // Destroying plans falls under the planner's restriction too.
        std::lock_guard guard(plannerLock());
        fftwf_destroy_plan(forward_);
        fftwf_destroy_plan(inverse_);
    }
    fftwf_free(windowed_);
    fftwf_free(frameOut_);
    fftwf_free(spectrum_);
}

void SpectralChannel::process(float* samples, std::uint32_t count) {
    inputFIFO_.insert(inputFIFO_.end(), samples, samples + count);
    while (inputFIFO_.size() >= static_cast<std::size_t>(n)) {
        processFrame();
        // The first hop is final, because the next frame starts one hop later and adds nothing to
        // it.
        outputFIFO_.insert(outputFIFO_.end(), overlap_.begin(), overlap_.begin() + hop);
        std::copy(overlap_.begin() + hop, overlap_.end(), overlap_.begin());
        std::fill(overlap_.begin() + hop, overlap_.end(), 0.0f);
        inputFIFO_.erase(inputFIFO_.begin(), inputFIFO_.begin() + hop);
    }
    const std::size_t ready = std::min<std::size_t>(count, outputFIFO_.size());
    std::copy(outputFIFO_.begin(), outputFIFO_.begin() + static_cast<std::ptrdiff_t>(ready),
              samples);
    // Until the first full frame has arrived nothing is ready, so the block is filled with
    // silence.
    std::fill(samples + ready, samples + count, 0.0f);
    outputFIFO_.erase(outputFIFO_.begin(),
                      outputFIFO_.begin() + static_cast<std::ptrdiff_t>(ready));
}

void SpectralChannel::processFrame() {
    for (int i = 0; i < n; ++i) {
        windowed_[i] =
            inputFIFO_[static_cast<std::size_t>(i)] * window_[static_cast<std::size_t>(i)];
    }
    fftwf_execute(forward_);
    // The gains work on the packed real spectrum at twice the plain transform: DC and Nyquist
    // share bin 0 as one complex value.
    const float floorGain = (1 - strength_) * 0.06f + 0.02f;
    // Strength 0.7 gives a gain floor of 0.038 and subtracts 2.4 times the noise estimate.
    const float overSubtraction = 2 * strength_ + 1;
    const float a = smoothing_ * 0.9f;
    for (int k = 0; k < half; ++k) {
        float re = 2 * spectrum_[k][0];
        float im = k == 0 ? 2 * spectrum_[half][0] : 2 * spectrum_[k][1];
        const float mag = std::sqrt(re * re + im * im);
        float& noise = noiseMag_[static_cast<std::size_t>(k)];
        // The estimate follows a quieter bin at once but otherwise grows by 0.06 % per frame,
        // doubling in about 1156 frames, so short sounds hardly raise it.
        if (mag < noise) {
            noise = mag;
        } else {
            noise *= 1.0006f;
        }
        // With mag 1, noise 0.1 and strength 0.7, g is 0.76. The 1e-9 bound avoids dividing zero
        // by zero on silence.
        const float g = (mag - overSubtraction * noise) / std::max(mag, 1e-9f);
        float& gain = prevGain_[static_cast<std::size_t>(k)];
        // Smoothing over frames softens gain jumps: at smoothing 0.5, a gain of 1 moves to 0.45 +
        // 0.76 * 0.55 = 0.868.
        gain = a * gain + std::max(g, floorGain) * (1 - a);
        re *= gain;
        im *= gain;
        // Splits the shared bin again; DC and Nyquist of a real signal have no imaginary part.
        if (k == 0) {
            spectrum_[0][0] = re;
            spectrum_[0][1] = 0;
            spectrum_[half][0] = im;
            spectrum_[half][1] = 0;
        } else {
            spectrum_[k][0] = re;
            spectrum_[k][1] = im;
        }
    }
    fftwf_execute(inverse_);
    // FFTW does not normalise, so this takes out the growth of the round trip and the doubling
    // above; it must follow a change of n.
    constexpr float scale = 1.0f / 2048;
    for (int i = 0; i < n; ++i) overlap_[static_cast<std::size_t>(i)] += frameOut_[i] * scale;
}

}  // namespace qm
