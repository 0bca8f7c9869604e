/*
 * Makes and measures signals for the audio tests. makeBlock() fills a buffer from a function of
 * the frame index, such as sine() or WhiteNoise, and rms(), decibels() and toneAmplitude() turn
 * samples back into single figures to compare.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "base/PcmBuffer.h"

namespace qm::test {

// A block of the common format whose channels all hold `f(frameIndex)`.
template <class F>
PcmBuffer makeBlock(std::uint32_t frames, F&& f, std::uint64_t startFrame = 0,
                    AudioFormat format = AudioFormat::common()) {
    PcmBuffer buffer(format, frames);
    buffer.setFrameLength(frames);
    for (int c = 0; c < format.channelCount; ++c) {
        float* samples = buffer.floatChannel(c);
        // The function runs anew for each channel, so channels are equal only if it depends on the
        // index alone. A start frame lets a tone run on from one block into the next without a
        // jump.
        for (std::uint32_t i = 0; i < frames; ++i) samples[i] = f(startFrame + i);
    }
    return buffer;
}

inline auto sine(double frequency, double amplitude, double rate = 48000) {
    return [=](std::uint64_t i) {
        return static_cast<float>(amplitude *
                                  std::sin(2 * std::numbers::pi * frequency * i / rate));
    };
}

inline double rms(const float* samples, std::size_t count) {
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += double(samples[i]) * samples[i];
    // No samples count as silence and not as a division by zero.
    return count ? std::sqrt(sum / count) : 0;
}

// The floor of 1e-12 makes silence -240 dB instead of minus infinity.
inline double decibels(double linear) { return 20 * std::log10(std::max(linear, 1e-12)); }

// Deterministic white noise of the given RMS-ish amplitude.
class WhiteNoise {
  public:
    // The fixed seed gives the same samples on each run; the frame index is ignored.
    explicit WhiteNoise(float amplitude, unsigned seed = 7)
        : dist_(-amplitude, amplitude), rng_(seed) {}
    float operator()(std::uint64_t) { return dist_(rng_); }

  private:
    std::uniform_real_distribution<float> dist_;
    std::mt19937 rng_;
};

// The amplitude of the `frequency` component of 48 kHz `samples`.
inline double toneAmplitude(const std::vector<float>& samples, double frequency) {
    double re = 0, im = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double phase = 2 * std::numbers::pi * frequency * double(i) / 48000;
        re += samples[i] * std::cos(phase);
        im += samples[i] * std::sin(phase);
    }
    // Over whole cycles a sine of amplitude A sums to A * n / 2 against its own frequency, so
    // doubling and dividing by n gives A back.
    return samples.empty() ? 0 : 2 * std::hypot(re, im) / double(samples.size());
}

}  // namespace qm::test
