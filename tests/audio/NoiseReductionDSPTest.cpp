/*
 * Checks the noise reducer by running generated signals through it block by block and measuring
 * what comes out. One helper makes a processor of a given strength, another feeds it a continuous
 * signal and collects the output, and a third measures how much of one frequency is present. The
 * tests cover silence, the delay at zero strength, start-up with larger blocks, the lowering of
 * steady noise under a tone, and channels beyond the prepared count.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "AudioTestSignals.h"
#include "audio/dsp/NoiseReductionDSP.h"

namespace qm {
namespace {

constexpr AudioFormat mono{48000, 1, SampleType::float32, false};

// Only the strength varies between tests; smoothing stays at 0.5. The parameters are set before
// prepare.
NoiseReductionDSP prepared(double strength) {
    NoiseReductionDSP dsp;
    dsp.update({{"strength", strength}, {"smoothing", 0.5}});
    dsp.prepare(48000, 1);
    return dsp;
}

// Amplitude of the `frequency` component of `samples` (a lock-in measurement).
double toneAmplitude(const std::vector<float>& samples, std::size_t from, double frequency) {
    // Averaging the samples against a sine and a cosine gives half the amplitude, split between
    // the two by phase. The hypotenuse joins them again, so the delay of the processor does not
    // matter: a tone of 0.3 gives averages whose hypotenuse is 0.15, doubled to 0.3. The range
    // should hold whole periods of the frequency for this to be exact.
    double s = 0, c = 0;
    for (std::size_t i = from; i < samples.size(); ++i) {
        const double phase = 2 * std::numbers::pi * frequency * double(i) / 48000;
        s += samples[i] * std::sin(phase);
        c += samples[i] * std::cos(phase);
    }
    const double n = double(samples.size() - from);
    return 2 * std::hypot(s / n, c / n);
}

// Passes each block's start to the signal so that it runs on without a jump between blocks. Only
// whole blocks are made, so the output can be longer than asked: 48000 frames in blocks of 1024
// become 47 blocks, or 48128 samples.
template <class F>
std::vector<float> run(NoiseReductionDSP& dsp, F&& signal, std::uint64_t frames,
                       std::uint32_t blockFrames, std::vector<float>* input = nullptr) {
    std::vector<float> out;
    for (std::uint64_t start = 0; start < frames; start += blockFrames) {
        PcmBuffer buffer = test::makeBlock(blockFrames, signal, start, mono);
        // The input has to be copied first, because process overwrites the buffer in place.
        if (input)
            input->insert(input->end(), buffer.floatChannel(0),
                          buffer.floatChannel(0) + blockFrames);
        dsp.process(buffer);
        out.insert(out.end(), buffer.floatChannel(0), buffer.floatChannel(0) + blockFrames);
    }
    return out;
}

TEST(NoiseReductionDSPTest, SilenceStaysSilent) {
    auto dsp = prepared(0.7);
    const auto out = run(
        dsp, [](std::uint64_t) { return 0.0f; }, 48000, 1024);
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0.0f);
}

TEST(NoiseReductionDSPTest, AtZeroStrengthReproducesTheInputDelayed) {
    auto dsp = prepared(0.0);
    std::vector<float> input;
    const auto out = run(dsp, test::sine(1000, 0.5), 48000, 512, &input);
    // Blocks of 512 frames: the first call is silent and the output lags by 512 samples.
    for (int i = 0; i < 512; ++i) ASSERT_EQ(out[static_cast<std::size_t>(i)], 0.0f);
    double error = 0;
    // Skips the first 1024 samples, so start-up stays out of the comparison, and matches each
    // later output sample with the input 512 samples before it.
    for (std::size_t t = 1024; t < out.size(); ++t)
        error = std::max(error, double(std::fabs(out[t] - input[t - 512])));
    EXPECT_LT(error, 2e-3);
}

TEST(NoiseReductionDSPTest, BlocksOf1024CarryHalfABlockFirst) {
    auto dsp = prepared(0.7);
    const auto out = run(
        dsp, [](std::uint64_t) { return 0.5f; }, 1024, 1024);
    // The input is 0.5 throughout, so a zero can only come from the processor. Sample 300 lies in
    // the first half of the block, which already carries output, and 600 in the second half, which
    // is still silent.
    EXPECT_GT(std::fabs(out[300]), 0.0f);
    EXPECT_EQ(out[600], 0.0f);
}

TEST(NoiseReductionDSPTest, LowersSteadyNoiseUnderAToneOnceItHasLearnedTheFloor) {
    auto dsp = prepared(0.7);
    test::WhiteNoise noise(0.05f);
    const auto tone = test::sine(1000, 0.3);
    auto signal = [&](std::uint64_t i) { return tone(i) + noise(i); };
    // The floor estimate climbs 0.06 % per hop from far below and settles, on white noise, near
    // the low tail of the bins' magnitudes after about two minutes of audio.
    constexpr std::uint64_t seconds = 160;
    const auto out = run(dsp, signal, seconds * 48000, 1024);
    // The last two seconds hold 2000 whole periods of the 1000 Hz tone, so the averages below
    // separate tone from noise cleanly.
    const std::size_t from = out.size() - 2 * 48000;
    const double keptTone = toneAmplitude(out, from, 1000);
    std::vector<float> residual(out.begin() + static_cast<std::ptrdiff_t>(from), out.end());
    // Remove the tone (whatever its delay) to measure what is left of the noise.
    double s = 0, c = 0;
    for (std::size_t i = 0; i < residual.size(); ++i) {
        // Adding from keeps the phase on the same time base in the measurement and in the
        // subtraction below. Both loops must use the same formula, or the tone would not cancel.
        const double phase = 2 * std::numbers::pi * 1000 * double(i + from) / 48000;
        s += residual[i] * std::sin(phase);
        c += residual[i] * std::cos(phase);
    }
    // Twice the average turns the sums into the sine and cosine amplitudes of the tone, which the
    // next loop subtracts.
    s = 2 * s / residual.size();
    c = 2 * c / residual.size();
    for (std::size_t i = 0; i < residual.size(); ++i) {
        const double phase = 2 * std::numbers::pi * 1000 * double(i + from) / 48000;
        residual[i] -= static_cast<float>(s * std::sin(phase) + c * std::cos(phase));
    }
    // The RMS of noise spread evenly over -0.05 to 0.05, about 0.029.
    const double noiseIn = 0.05 / std::sqrt(3.0);
    const double noiseOut = test::rms(residual.data(), residual.size());
    // The tone may change by at most 5 %, while the noise has to fall by more than half a decibel.
    // Together they rule out a processor that simply turns everything down.
    EXPECT_NEAR(keptTone, 0.3, 0.015);
    EXPECT_LT(test::decibels(noiseOut / noiseIn), -0.5);
}

TEST(NoiseReductionDSPTest, ProcessesOnlyThePreparedChannels) {
    NoiseReductionDSP dsp;
    dsp.prepare(48000, 2);
    const AudioFormat three{48000, 3, SampleType::float32, false};
    PcmBuffer buffer = test::makeBlock(
        512, [](std::uint64_t) { return 0.5f; }, 0, three);
    dsp.process(buffer);
    // The two prepared channels are silent in the first block of 512 because of the delay. The
    // third still holds its input, which shows that it was left alone.
    EXPECT_EQ(buffer.floatChannel(0)[10], 0.0f);
    EXPECT_EQ(buffer.floatChannel(1)[10], 0.0f);
    EXPECT_EQ(buffer.floatChannel(2)[10], 0.5f);
}

}  // namespace
}  // namespace qm
