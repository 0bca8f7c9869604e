// Cost of one meter tick of the audio engine with 32 live channels (ballistics, the program and
// bus levels, and every fifteenth tick the health report), against its anchor: a plain loop that
// applies the same ballistics to 32 named levels in two maps. Prints microseconds per tick for
// both and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>

#include "../../tests/audio/FakeAudioSystem.h"
#include "TempDir.h"
#include "audio/AudioMixerEngine.h"
#include "base/Settings.h"

namespace qm {
namespace {

constexpr int channels = 32;

void meterTick(benchmark::State& state) {
    test::ScopedDataDir dataDir;
    Settings settings(dataDir.path() / "preferences.json");
    ManualHostClock clock(100.0);
    ManualMainQueue queue(clock);
    test::FakeAudioSystem system;
    AudioMixerEngine engine(system, settings, queue, clock, std::make_unique<ManualMixClock>(),
                            AudioMixerEngine::Options{false});
    PcmBuffer block(AudioFormat::common(), 1024);
    block.setFrameLength(1024);
    std::fill_n(block.floatChannel(0), 1024, 0.25f);
    std::fill_n(block.floatChannel(1), 1024, 0.25f);
    std::vector<AudioTrackProcessor*> processors;
    std::vector<std::string> ids;
    for (int c = 0; c < channels; ++c) {
        ids.push_back("channel." + std::to_string(c));
        processors.push_back(
            &engine.addSourceChannel(ids.back(), "Channel", "network", false, std::nullopt));
    }
    // The anchor's state: the same levels, faders and maps.
    std::vector<float> raw(channels, 0.5f);
    std::map<std::string, float> inputs, peaks;

    using Clock = std::chrono::steady_clock;
    Clock::duration engineTime{}, anchorTime{};
    for (auto _ : state) {
        state.PauseTiming();
        for (auto* processor : processors) processor->ingestPCMBuffer(block);
        const auto anchorStart = Clock::now();
        std::map<std::string, float> nextInputs, nextPeaks;
        for (int c = 0; c < channels; ++c) {
            const float level = raw[c] * 1.0f;
            const auto input = inputs.find(ids[c]);
            const auto peak = peaks.find(ids[c]);
            nextInputs[ids[c]] = std::max(level, input == inputs.end() ? 0 : input->second * 0.8f);
            nextPeaks[ids[c]] = std::max(level, peak == peaks.end() ? 0 : peak->second * 0.94f);
            raw[c] *= 0.5f;
        }
        inputs = std::move(nextInputs);
        peaks = std::move(nextPeaks);
        benchmark::DoNotOptimize(inputs);
        anchorTime += Clock::now() - anchorStart;
        std::fill(raw.begin(), raw.end(), 0.5f);
        state.ResumeTiming();
        const auto engineStart = Clock::now();
        engine.meterTick();
        engineTime += Clock::now() - engineStart;
        benchmark::DoNotOptimize(engine.meters());
    }
    const double iterations = static_cast<double>(state.iterations());
    const double engineUs =
        std::chrono::duration<double, std::micro>(engineTime).count() / iterations;
    const double anchorUs =
        std::chrono::duration<double, std::micro>(anchorTime).count() / iterations;
    state.counters["us_per_tick"] = engineUs;
    state.counters["anchor_us"] = anchorUs;
    state.counters["ratio"] = anchorUs > 0 ? engineUs / anchorUs : 0;
}
BENCHMARK(meterTick);

}  // namespace
}  // namespace qm
