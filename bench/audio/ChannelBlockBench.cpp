// Cost of one captured block (480 frames of interleaved 48 kHz stereo, a 10 ms capture fragment)
// through a channel with two monitor buses and a record tap, without filters (0) and with every
// filter kind (1), against its anchor: a plain loop that deinterleaves the same frames into a
// buffer made once, the same filters run directly, the meter and the three ring writes. Prints
// microseconds per block for both and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>

#include "audio/AudioTrackProcessor.h"
#include "audio/PcmFunctions.h"

namespace qm {
namespace {

constexpr std::uint32_t frames = 480;

std::vector<AudioFilterConfig> everyFilter() {
    std::vector<AudioFilterConfig> configs;
    for (AudioFilterKind kind : allAudioFilterKinds())
        configs.push_back(AudioFilterConfig::make(kind));
    configs[0].params = {{"hpfHz", 80}, {"lowGain", 3}, {"midGain", -2}, {"highGain", 2}};
    return configs;
}

void channelBlock(benchmark::State& state) {
    const bool filtered = state.range(0) != 0;
    SteadyHostClock clock;
    AudioTrackProcessor channel("mic", "Mic", clock);
    const auto busA = channel.monitorFeed("monitor.a");
    const auto busB = channel.monitorFeed("monitor.b");
    const auto program = channel.programFeedHandle();
    std::uint64_t tapped = 0;
    channel.setRecordTap(
        [&tapped](const PcmBuffer& block, double) { tapped += block.frameLength(); });
    // The anchor's state: its own chain, buffer and rings.
    FilterChain chain;
    if (filtered) {
        channel.filterChain().setConfigs(everyFilter());
        chain.setConfigs(everyFilter());
    }
    PcmBuffer planar(AudioFormat::common(), frames);
    std::vector<std::shared_ptr<AudioLiveFeed>> anchorFeeds;
    for (int i = 0; i < 3; ++i) anchorFeeds.push_back(std::make_shared<AudioLiveFeed>());
    float anchorLevel = 0;

    std::vector<float> interleaved(2 * frames);
    for (std::uint32_t i = 0; i < frames; ++i)
        interleaved[2 * i] = interleaved[2 * i + 1] = 0.1f * float(i % 100) / 100;
    const AudioFormat captured{48000, 2, SampleType::float32, true};
    const std::size_t bytes = interleaved.size() * sizeof(float);

    using Clock = std::chrono::steady_clock;
    Clock::duration channelTime{}, anchorTime{};
    double time = 10;
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto* feed : {&program, &busA, &busB}) (*feed)->ring().reset();
        for (auto& feed : anchorFeeds) feed->ring().reset();
        state.ResumeTiming();

        const auto anchorStart = Clock::now();
        float* left = planar.floatChannel(0);
        float* right = planar.floatChannel(1);
        for (std::uint32_t i = 0; i < frames; ++i) {
            left[i] = interleaved[2 * i];
            right[i] = interleaved[2 * i + 1];
        }
        planar.setFrameLength(frames);
        chain.process(planar);
        anchorLevel = pcmBufferLevel(planar);
        for (auto& feed : anchorFeeds) feed->ring().write(planar);
        benchmark::DoNotOptimize(anchorLevel);
        anchorTime += Clock::now() - anchorStart;

        const auto channelStart = Clock::now();
        channel.ingestCaptured(captured, interleaved.data(), bytes, time);
        channelTime += Clock::now() - channelStart;
        time += frames / 48000.0;
    }
    benchmark::DoNotOptimize(tapped);
    const double iterations = static_cast<double>(state.iterations());
    const double channelUs =
        std::chrono::duration<double, std::micro>(channelTime).count() / iterations;
    const double anchorUs =
        std::chrono::duration<double, std::micro>(anchorTime).count() / iterations;
    state.counters["us_per_block"] = channelUs;
    state.counters["anchor_us"] = anchorUs;
    state.counters["ratio"] = anchorUs > 0 ? channelUs / anchorUs : 0;
}
BENCHMARK(channelBlock)->Arg(0)->Arg(1);

}  // namespace
}  // namespace qm
