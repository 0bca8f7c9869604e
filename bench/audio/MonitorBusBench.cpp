// Cost of rendering one 1024-frame block of the monitor mix on 1, 2 and 4 buses with 16 live
// channels each, against its anchor: a plain loop that sums the same 16 channels at their gains
// into each bus and scales by the bus volume. Prints microseconds per block for both and their
// ratio.
#include <benchmark/benchmark.h>

#include <chrono>

#include "audio/MonitorMix.h"

namespace qm {
namespace {

constexpr int channels = 16;
constexpr std::uint32_t frames = 1024;

void monitorBuses(benchmark::State& state) {
    const int buses = static_cast<int>(state.range(0));
    PcmBuffer block(AudioFormat::common(), frames);
    block.setFrameLength(frames);
    std::fill_n(block.floatChannel(0), frames, 0.1f);
    std::fill_n(block.floatChannel(1), frames, 0.1f);
    std::vector<std::unique_ptr<MonitorMix>> mixes;
    std::vector<std::vector<std::shared_ptr<AudioLiveFeed>>> feeds(buses);
    for (int b = 0; b < buses; ++b) {
        for (int c = 0; c < channels; ++c) {
            feeds[b].push_back(std::make_shared<AudioLiveFeed>());
            feeds[b].back()->setGain(0.5f);
            for (int k = 0; k < 4; ++k) feeds[b].back()->ring().write(block);
        }
        mixes.push_back(std::make_unique<MonitorMix>());
        mixes.back()->setFeeds(feeds[b]);
        mixes.back()->setVolume(0.8f);
    }
    std::vector<float> out(2 * frames);
    // The anchor's inputs: the same channels as plain planar arrays.
    std::vector<std::vector<float>> left(channels, std::vector<float>(frames, 0.1f));
    std::vector<std::vector<float>> right = left;
    std::vector<float> anchorOut(2 * frames);

    using Clock = std::chrono::steady_clock;
    Clock::duration engineTime{}, anchorTime{};
    for (auto _ : state) {
        state.PauseTiming();
        for (auto& bus : feeds) {
            for (auto& feed : bus) feed->ring().write(block);
        }
        const auto anchorStart = Clock::now();
        for (int b = 0; b < buses; ++b) {
            std::fill(anchorOut.begin(), anchorOut.end(), 0.0f);
            for (int c = 0; c < channels; ++c) {
                for (std::uint32_t i = 0; i < frames; ++i) {
                    anchorOut[2 * i] += left[c][i] * 0.5f;
                    anchorOut[2 * i + 1] += right[c][i] * 0.5f;
                }
            }
            for (auto& sample : anchorOut) sample *= 0.8f;
            benchmark::DoNotOptimize(anchorOut.data());
        }
        anchorTime += Clock::now() - anchorStart;
        state.ResumeTiming();
        const auto engineStart = Clock::now();
        for (auto& mix : mixes) {
            mix->render(out.data(), frames);
            benchmark::DoNotOptimize(out.data());
        }
        engineTime += Clock::now() - engineStart;
    }
    const double iterations = static_cast<double>(state.iterations());
    const double engineUs =
        std::chrono::duration<double, std::micro>(engineTime).count() / iterations;
    const double anchorUs =
        std::chrono::duration<double, std::micro>(anchorTime).count() / iterations;
    state.counters["us_per_block"] = engineUs;
    state.counters["anchor_us"] = anchorUs;
    state.counters["ratio"] = anchorUs > 0 ? engineUs / anchorUs : 0;
}
BENCHMARK(monitorBuses)->Arg(1)->Arg(2)->Arg(4);

}  // namespace
}  // namespace qm
