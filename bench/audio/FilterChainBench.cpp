// Cost of a channel's full filter chain per 1024-frame stereo block, as a fraction of the
// block's 21.3 ms of real time (the "realTime" counter).
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>

#include "audio/dsp/FilterChain.h"

namespace qm {
namespace {

constexpr std::uint32_t blockFrames = 1024;
constexpr double blockSeconds = blockFrames / 48000.0;

PcmBuffer noisyTone() {
    PcmBuffer buffer(AudioFormat::common(), blockFrames);
    buffer.setFrameLength(blockFrames);
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    for (int c = 0; c < 2; ++c) {
        for (std::uint32_t i = 0; i < blockFrames; ++i) {
            buffer.floatChannel(c)[i] =
                0.3f * std::sin(2 * std::numbers::pi_v<float> * 440 * i / 48000) + noise(rng);
        }
    }
    return buffer;
}

void fullChain(benchmark::State& state) {
    FilterChain chain;
    std::vector<AudioFilterConfig> configs;
    for (AudioFilterKind kind : allAudioFilterKinds())
        configs.push_back(AudioFilterConfig::make(kind));
    // Every EQ section active, so none is bypassed.
    configs[0].params = {{"hpfHz", 80}, {"lowGain", 3}, {"midGain", -2}, {"highGain", 2}};
    chain.setConfigs(configs);
    const PcmBuffer source = noisyTone();
    PcmBuffer buffer = source;
    for (auto _ : state) {
        buffer = source;  // an 8 KiB copy, negligible beside the chain
        chain.process(buffer);
        benchmark::DoNotOptimize(buffer.floatChannel(0)[0]);
    }
    state.counters["realTime"] =
        benchmark::Counter(blockSeconds * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(fullChain);

}  // namespace
}  // namespace qm
