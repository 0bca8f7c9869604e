// Cost of mixing eight live channels into one 1024-frame program block on the render thread,
// as a fraction of the block's real time (the "realTime" counter).
#include <benchmark/benchmark.h>

#include "audio/ProgramMix.h"

namespace qm {
namespace {

void mixEightChannels(benchmark::State& state) {
    ProgramAudioSinks sinks;
    ProgramTap tap(sinks, false);
    ProgramMix mix(tap);
    std::vector<std::shared_ptr<AudioLiveFeed>> feeds;
    PcmBuffer block(AudioFormat::common(), 1024);
    block.setFrameLength(1024);
    std::fill_n(block.floatChannel(0), 1024, 0.1f);
    std::fill_n(block.floatChannel(1), 1024, 0.1f);
    for (int i = 0; i < 8; ++i) {
        feeds.push_back(std::make_shared<AudioLiveFeed>());
        feeds.back()->setGain(0.5f);
        for (int k = 0; k < 4; ++k) feeds.back()->ring().write(block);
    }
    mix.setFeeds(feeds);
    std::vector<float> out(2048);
    for (auto _ : state) {
        state.PauseTiming();
        for (auto& feed : feeds) feed->ring().write(block);
        tap.deliverPending();
        state.ResumeTiming();
        mix.render(out.data(), 1024);
        benchmark::DoNotOptimize(out[0]);
    }
    state.counters["realTime"] =
        benchmark::Counter(1024 / 48000.0 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(mixEightChannels);

}  // namespace
}  // namespace qm
