/*
 * Checks the equalizer, compressor, limiter and gate one at a time by passing generated signals
 * through them and measuring the level that comes out. Most tests build a block from its default
 * parameters plus a few overrides, run it over a signal long enough to settle, and measure only
 * the last part. Blocks work in place and keep state between calls, so a test that needs a clean
 * start builds a new one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "AudioTestSignals.h"
#include "audio/dsp/AudioDSPFactory.h"
#include "audio/dsp/GateDSP.h"

namespace qm {
namespace {

// Merges the overrides into the defaults, so a test names only the values it cares about. The
// block is prepared for 48 kHz stereo before its parameters are set.
std::unique_ptr<AudioDSP> block(AudioFilterKind kind, FilterParams overrides = {}) {
    auto dsp = makeDSP(kind);
    dsp->prepare(48000, 2);
    FilterParams params = defaultParams(kind);
    for (const auto& [key, value] : overrides) params[key] = value;
    dsp->update(params);
    return dsp;
}

// Runs `seconds` of `signal` through the block in 1024-frame blocks; returns channel 0 output.
template <class F>
std::vector<float> run(AudioDSP& dsp, F signal, double seconds) {
    std::vector<float> out;
    const auto total = static_cast<std::uint64_t>(seconds * 48000);
    // Passing start keeps the signal continuous across blocks. Only whole blocks are run, so the
    // output can be longer than asked: 1.0 s is 48000 frames, but 47 blocks return 48128.
    for (std::uint64_t start = 0; start < total; start += 1024) {
        PcmBuffer buffer = test::makeBlock(1024, signal, start);
        dsp.process(buffer);
        out.insert(out.end(), buffer.floatChannel(0), buffer.floatChannel(0) + 1024);
    }
    return out;
}

double peakDb(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    float peak = 0;
    for (std::size_t i = from; i < to; ++i) peak = std::max(peak, std::fabs(samples[i]));
    return test::decibels(peak);
}

// Skips the first half, where filters are still settling, and measures the rest.
double tailRmsDb(const std::vector<float>& samples) {
    const std::size_t half = samples.size() / 2;
    return test::decibels(test::rms(samples.data() + half, samples.size() - half));
}

TEST(EQDSPTest, SectionsAtRestLeaveTheSignalBitExact) {
    struct Case {
        const char* name;
        FilterParams params;
        bool changes;
    };
    const Case cases[] = {
        {"defaults", {}, false},
        {"high-pass at 22 Hz is off", {{"hpfHz", 22}}, false},
        {"gains of 0.05 dB are off", {{"lowGain", 0.05}, {"midGain", -0.05}}, false},
        {"high-pass at 23 Hz is on", {{"hpfHz", 23}}, true},
        {"high shelf", {{"highGain", 3}}, true},
    };
    // White noise has energy at all frequencies, so a section that is running at all alters some
    // samples and breaks the exact comparison.
    test::WhiteNoise noise(0.5f);
    const PcmBuffer input = test::makeBlock(4096, noise);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // process overwrites its buffer, so each case needs its own copy and input stays intact
        // for the comparison.
        PcmBuffer buffer = input;
        block(AudioFilterKind::eq, c.params)->process(buffer);
        const bool same = std::equal(buffer.floatChannel(0), buffer.floatChannel(0) + 4096,
                                     input.floatChannel(0));
        EXPECT_EQ(same, !c.changes);
    }
}

TEST(EQDSPTest, BandsMoveTheirFrequenciesByTheirGain) {
    struct Case {
        const char* name;
        FilterParams params;
        double frequency;
        double expectedDb;
        double tolerance;
    };
    const Case cases[] = {
        {"low shelf +6 dB at 50 Hz", {{"lowGain", 6}}, 50, 6, 0.6},
        {"low shelf leaves 2 kHz", {{"lowGain", 6}}, 2000, 0, 0.2},
        {"mid -9 dB at its centre", {{"midGain", -9}, {"midHz", 1000}}, 1000, -9, 0.3},
        {"high-pass at 200 Hz cuts 50 Hz", {{"hpfHz", 200}}, 50, -24, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto eq = block(AudioFilterKind::eq, c.params);
        const auto out = run(*eq, test::sine(c.frequency, 0.25), 1.0);
        // Subtracting the RMS of the input sine, about -15 dB, leaves the gain of the filter
        // alone. The high-pass row expects -24 dB because 50 Hz lies two octaves below 200 Hz, at
        // 12 dB per octave.
        EXPECT_NEAR(tailRmsDb(out) - test::decibels(0.25 / std::sqrt(2.0)), c.expectedDb,
                    c.tolerance);
    }
}

TEST(CompressorDSPTest, SettlesOnTheRatioAndAppliesMakeUp) {
    auto compressor = block(AudioFilterKind::compressor);
    const auto loud = run(*compressor, test::sine(1000, 1.0), 1.0);
    // The last 4800 frames are 100 ms, well after the attack, so this reads the settled level and
    // not the first loud peaks.
    EXPECT_NEAR(peakDb(loud, loud.size() - 4800, loud.size()), -12, 1.0);

    // A ratio below 1 must neither compress nor expand: 0.5 is -6 dB, and 6 dB of make-up brings
    // it to about 0 dB.
    auto noRatio = block(AudioFilterKind::compressor, {{"ratio", 0.5}, {"makeupDb", 6}});
    const auto passed = run(*noRatio, test::sine(1000, 0.5), 0.5);
    EXPECT_NEAR(peakDb(passed, passed.size() - 4800, passed.size()), test::decibels(0.5) + 6, 0.1);

    auto makeup = block(AudioFilterKind::compressor, {{"makeupDb", 6}});
    // An amplitude of 0.01 is -40 dB, under the threshold, so only the make-up gain acts.
    const auto quiet = run(*makeup, test::sine(1000, 0.01), 0.5);
    EXPECT_NEAR(peakDb(quiet, quiet.size() - 4800, quiet.size()), -40 + 6, 0.1);
}

TEST(LimiterDSPTest, NeverExceedsItsCeiling) {
    for (double ceiling : {-1.0, -6.0, -12.0}) {
        SCOPED_TRACE(ceiling);
        auto limiter = block(AudioFilterKind::limiter, {{"ceilingDb", ceiling}});
        // A full-scale burst after silence: the attack alone would let the first peaks through.
        auto burst = [](std::uint64_t i) { return i < 4800 ? 0.0f : test::sine(1000, 1.0)(i); };
        const auto out = run(*limiter, burst, 0.5);
        // Covers the whole output, including the onset at frame 4800; the 1e-4 dB only allows for
        // rounding.
        EXPECT_LE(peakDb(out, 0, out.size()), ceiling + 1e-4);
        // Within a few milliseconds the envelope alone holds the level at the ceiling.
        EXPECT_NEAR(peakDb(out, out.size() - 4800, out.size()), ceiling, 0.3);
    }
}

TEST(GateDSPTest, HoldsOpenForItsHoldTimeThenCloses) {
    GateDSP gate;
    gate.prepare(48000, 2);
    gate.update(defaultParams(AudioFilterKind::gate));
    // Loud for 2048 frames, then a steady -60 dB signal below the threshold.
    constexpr float quiet = 0.001f;
    auto signal = [](std::uint64_t i) { return i < 2048 ? 0.5f : quiet; };
    const auto out = run(gate, signal, 1.0);
    // The detector falls 1 % per sample: about 447 frames from 0.5 to -45 dB.
    std::size_t firstClosing = 0;
    // While the gate is open its gain is 1 and the output equals quiet, so the first sample under
    // 99.9 % of it marks the start of the release. If none is found, firstClosing stays 0 and the
    // next check fails.
    for (std::size_t i = 2048; i < out.size(); ++i) {
        if (out[i] < quiet * 0.999f) {
            firstClosing = i;
            break;
        }
    }
    // The hold starts once the detector is below the threshold: 3840 frames are 80 ms at 48 kHz,
    // so closing is due near frame 6335. The margin of 16 leaves the release time to move the gain
    // by 0.1 %.
    const std::size_t holdEnd = 2048 + 447 + 3840;
    EXPECT_GE(firstClosing, holdEnd - 2);
    EXPECT_LE(firstClosing, holdEnd + 16);
    EXPECT_LT(out.back() / quiet, 0.01f);  // towards 60 dB of attenuation after the release
}

TEST(DynamicsBlocksTest, ProcessOnlyTheChannelsTheyWerePreparedFor) {
    for (AudioFilterKind kind :
         {AudioFilterKind::compressor, AudioFilterKind::gate, AudioFilterKind::limiter}) {
        SCOPED_TRACE(std::string(enumToString(audioFilterKindNames, kind)));
        auto dsp = makeDSP(kind);
        dsp->prepare(48000, 1);
        // One map drives all three kinds. At 0.9, about -0.9 dB, the compressor stays under its 0
        // dB threshold and only adds make-up, the gate closes, and the limiter pulls down to -6
        // dB.
        dsp->update({{"makeupDb", 6}, {"threshold", 0}, {"ceilingDb", -6}});
        PcmBuffer buffer = test::makeBlock(1024, [](std::uint64_t) { return 0.9f; });
        dsp->process(buffer);
        EXPECT_NE(buffer.floatChannel(0)[1000], 0.9f);
        // The block was prepared for one channel but the buffer has two; the second must come
        // through bit for bit.
        EXPECT_EQ(buffer.floatChannel(1)[1000], 0.9f);
    }
}

}  // namespace
}  // namespace qm
