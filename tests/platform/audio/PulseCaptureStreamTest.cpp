/*
 * Runs a capture stream against a PulseAudio server started for the test, with a sine generator or
 * a sink's monitor as its source. One test takes the source away from a running stream and then
 * starts the same stream object again; the other reads the fragment length that the server
 * granted. Callbacks report through atomics, which the test polls for up to 20 s.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "PulseAudioServer.h"
#include "WaitUntil.h"
#include "platform/audio/PulseCaptureStream.h"

namespace qm {
namespace {

using namespace std::chrono_literals;

TEST(PulseCaptureStreamTest, AVanishedSourceReportsOnceAndTheStreamOpensAgainWhenItIsBack) {
    test::PulseAudioServer server;
    ASSERT_TRUE(server.isRunning()) << "pulseaudio did not start";
    const std::string load = "load-module module-sine-source source_name=qm_sine rate=48000";
    // pactl prints the index of the loaded module, which unloadModule needs later; std::stoi
    // throws if the load printed no number.
    int module = std::stoi(server.pactl(load));

    SteadyHostClock clock;
    PulseCaptureStream stream(server.server(), clock);
    std::atomic<int> failures{0};
    std::atomic<std::size_t> bytes{0};
    stream.setFailureHandler([&failures] { ++failures; });
    auto deliver = [&bytes](double, int, const void*, std::size_t count, double) {
        bytes += count;
    };
    ASSERT_TRUE(stream.start(CaptureTarget::source("qm_sine"), deliver));
    ASSERT_TRUE(test::waitUntil([&] { return bytes.load() > 0; }, 20s));

    server.unloadModule(module);
    ASSERT_TRUE(test::waitUntil([&] { return failures.load() > 0; }, 20s));
    EXPECT_FALSE(stream.isRunning());
    // A second report would need time to arrive, so the count is read after a pause.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(failures.load(), 1);
    auto missing = stream.start(CaptureTarget::source("qm_sine"), deliver);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, PulseError::Code::noSuchDevice);

    module = std::stoi(server.pactl(load));
    ASSERT_TRUE(stream.start(CaptureTarget::source("qm_sine"), deliver));
    // Cleared after the restart, so the bytes of the first run cannot satisfy the wait.
    bytes = 0;
    EXPECT_TRUE(test::waitUntil([&] { return bytes.load() > 0; }, 20s));
    EXPECT_TRUE(stream.isRunning());
    stream.stop();
    EXPECT_EQ(failures.load(), 1);  // a stop is not a failure
}

// A source with a fixed latency (the sine source's is 2 s) gets a fragment of its whole latency,
// however little the stream asks for; a sink's monitor gets the 10 ms asked for.
TEST(PulseCaptureStreamTest, TheFragmentIsWhatTheServerGrantsTheSource) {
    test::PulseAudioServer server;
    ASSERT_TRUE(server.isRunning()) << "pulseaudio did not start";
    ASSERT_FALSE(
        server.pactl("load-module module-sine-source source_name=qm_sine rate=48000").empty());
    SteadyHostClock clock;
    const auto ignore = [](double, int, const void*, std::size_t, double) {};
    PulseCaptureStream sine(server.server(), clock);
    ASSERT_TRUE(sine.start(CaptureTarget::source("qm_sine"), ignore));
    EXPECT_NEAR(sine.fragmentSeconds(), 2.0, 0.01);
    PulseCaptureStream monitor(server.server(), clock);
    ASSERT_TRUE(monitor.start(CaptureTarget::source("qm_test_sink.monitor"), ignore));
    EXPECT_GT(monitor.fragmentSeconds(), 0);
    // Twice the 10 ms asked for, so a somewhat longer grant still passes.
    EXPECT_LE(monitor.fragmentSeconds(), 0.02);
}

}  // namespace
}  // namespace qm
