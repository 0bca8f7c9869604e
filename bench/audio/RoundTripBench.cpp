// Round-trip latency through a private PulseAudio null sink: from pushing a click into a channel
// to hearing it on the sink's monitor. Each iteration's time is one measured latency.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "PulseAudioServer.h"
#include "TempDir.h"
#include "audio/AudioMixerEngine.h"
#include "base/MainQueue.h"
#include "base/Settings.h"
#include "platform/audio/PulseAudioSystem.h"
#include "platform/audio/PulseCaptureStream.h"

namespace qm {
namespace {

using Clock = std::chrono::steady_clock;

void roundTrip(benchmark::State& state) {
    test::PulseAudioServer server;
    SteadyHostClock clock;
    ManualHostClock queueClock;
    ManualMainQueue queue(queueClock);  // device events are not needed here
    auto system = PulseAudioSystem::connect(server.server(), clock);
    // Either failure ends the run here, before system is dereferenced for the engine.
    if (!server.isRunning() || !system) {
        state.SkipWithError("no PulseAudio server");
        return;
    }
    test::TempDir dir;
    Settings settings(dir / "preferences.json");
    AudioMixerEngine engine(**system, settings, queue, clock);
    auto& channel = engine.addSourceChannel("click", "Click", "network", false, std::nullopt);
    engine.setProgramOutput(engine.deviceWithUID("qm_test_sink"));

    // Declared before the monitor stream, so it outlives the stream whose callback holds a
    // reference to it.
    std::atomic<bool> heard{false};
    PulseCaptureStream monitor(server.server(), clock);
    // A sink's monitor source carries whatever is played into that sink, so this stream hears the
    // engine's own program output.
    auto started = monitor.start(CaptureTarget::source("qm_test_sink.monitor"),
                                 [&heard](double, int, const void* bytes, std::size_t n, double) {
                                     const auto* samples = static_cast<const float*>(bytes);
                                     // n counts bytes and a float takes four, so n = 1024 means
                                     // 256 samples. The threshold is half the click's 0.5
                                     // amplitude, and one sample above it in either channel is
                                     // enough.
                                     for (std::size_t i = 0; i < n / 4; ++i) {
                                         if (samples[i] > 0.25f) heard.store(true);
                                     }
                                 });
    if (!started) {
        state.SkipWithError("monitor stream failed");
        return;
    }
    PcmBuffer silence(AudioFormat::common(), 256);
    silence.setFrameLength(256);
    PcmBuffer click = silence;
    std::fill_n(click.floatChannel(0), 256, 0.5f);
    std::fill_n(click.floatChannel(1), 256, 0.5f);
    // Keeps the ring at its target fill, as a steady capture would.
    auto feedFor = [&](Clock::duration duration) {
        const auto end = Clock::now() + duration;
        while (Clock::now() < end) {
            // Adds at most one 256-frame block per pass, and only below the target, so the backlog
            // a click must wait behind stays about the same from one iteration to the next.
            if (channel.programFeed().ring().fill() < AudioLiveFeed::targetFrames) {
                channel.ingestPCMBuffer(silence);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    feedFor(std::chrono::milliseconds(2500));  // an idle null sink wakes up slowly
    for (auto _ : state) {
        // Gives the previous click time to play out before the flag is cleared. A late tail of it
        // would otherwise set the flag again and end the new measurement at once.
        feedFor(std::chrono::milliseconds(200));
        heard.store(false);
        const auto pushed = Clock::now();
        channel.ingestPCMBuffer(click);
        // Two seconds bound the wait, so a click that is not heard is recorded as about 2000 ms.
        while (!heard.load() && Clock::now() - pushed < std::chrono::seconds(2)) {
            if (channel.programFeed().ring().fill() < AudioLiveFeed::targetFrames) {
                channel.ingestPCMBuffer(silence);
            }
            // Sleeps less than feedFor does, because the length of this pause adds directly to the
            // error of the measured latency.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - pushed).count());
    }
    monitor.stop();
}
// Manual time counts just the value passed to SetIterationTime, which keeps the 200 ms of silence
// before each click out of the result.
BENCHMARK(roundTrip)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
