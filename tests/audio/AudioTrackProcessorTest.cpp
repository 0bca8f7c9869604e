/*
 * Feeds synthetic audio into one channel processor and checks what reaches its program feed,
 * monitor feeds, record tap, meter and log. Audio enters as ready blocks through ingestPCMBuffer
 * or as raw bytes with a time through ingestCaptured, and the ring fills show how many frames
 * arrived. Each test gets a fresh fixture, so fills, gains and filters don't carry over.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AudioTestSignals.h"
#include "TempDir.h"
#include "audio/AudioTrackProcessor.h"
#include "base/AppPaths.h"

namespace qm {
namespace {

class AudioTrackProcessorTest : public ::testing::Test {
  protected:
    // Must stay declared before channel_, whose initializer uses it. It stands at 500.0, the time
    // the record tap is expected to report.
    ManualHostClock clock_{500.0};
    AudioTrackProcessor channel_{"mic-1", "Microphone", clock_};
};

TEST_F(AudioTrackProcessorTest, GainsFollowTheFaderAndRouting) {
    struct Case {
        const char* name;
        bool air, cue, monitor, anyCued;
        float program, monitorGain;
    };
    // Program gain is the fader level on air and 0 off air. Monitor gain is the level if this
    // channel is cued, or if its monitor switch is on and no channel is cued; in the second row a
    // cue elsewhere silences it.
    const Case cases[] = {
        {"air off, monitor on", false, false, true, false, 0.0f, 0.8f},
        {"another channel cued", true, false, true, true, 0.8f, 0.0f},
        {"cued, monitor off", true, true, false, true, 0.8f, 0.8f},
        {"nothing cued, monitor off", true, false, false, false, 0.8f, 0.0f},
    };
    auto bus = channel_.monitorFeed("monitor.headphones");
    EXPECT_EQ(channel_.monitorFeed("monitor.headphones"), bus);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        channel_.level = 0.8f;
        channel_.air = c.air;
        channel_.cue = c.cue;
        channel_.monitor = c.monitor;
        channel_.applyGains(c.anyCued);
        EXPECT_FLOAT_EQ(channel_.programFeed().gain(), c.program);
        EXPECT_FLOAT_EQ(bus->gain(), c.monitorGain);
    }
}

TEST_F(AudioTrackProcessorTest, FeedsProgramAndMonitorRingsAndMeters) {
    auto bus = channel_.monitorFeed("bus");
    std::vector<double> tapTimes;
    channel_.setRecordTap([&](const PcmBuffer& block, double time) {
        EXPECT_EQ(block.frameLength(), 1024u);
        tapTimes.push_back(time);
    });
    channel_.ingestPCMBuffer(test::makeBlock(1024, test::sine(1000, 0.5)));
    EXPECT_EQ(channel_.programFeed().ring().fill(), 1024);
    EXPECT_EQ(bus->ring().fill(), 1024);
    // The expected value is twice the RMS: a sine of amplitude 0.5 has an RMS of 0.354.
    EXPECT_NEAR(channel_.meterLevel(), 0.707f, 0.01f);
    EXPECT_EQ(tapTimes, std::vector<double>{500.0});

    // The removed feed, still held in bus, stays at 1024 frames while the program ring goes on to
    // 2048. An empty function switches the tap off.
    channel_.removeMonitorFeed("bus");
    channel_.setRecordTap({});
    channel_.ingestPCMBuffer(test::makeBlock(1024, test::sine(1000, 0.5)));
    EXPECT_EQ(channel_.programFeed().ring().fill(), 2048);
    EXPECT_EQ(bus->ring().fill(), 1024);
    EXPECT_EQ(tapTimes.size(), 1u);
}

TEST_F(AudioTrackProcessorTest, FiltersBeforeMeteringAndFeeding) {
    auto cut = AudioFilterConfig::make(AudioFilterKind::compressor);
    cut.params = {{"threshold", 0}, {"makeupDb", -6}};  // a plain -6 dB trim below threshold
    channel_.filterChain().setConfigs({cut});
    channel_.ingestPCMBuffer(test::makeBlock(1024, [](std::uint64_t) { return 0.2f; }));
    // 0.2 trimmed by 6 dB is 0.1, metered as 0.2; metering ahead of the filter would give 0.4.
    EXPECT_NEAR(channel_.meterLevel(), 0.2f, 0.01f);
}

TEST_F(AudioTrackProcessorTest, ConvertsPushedMono44kToStereo48k) {
    const AudioFormat mono{44100, 1, SampleType::float32, false};
    std::uint64_t start = 0;
    for (int i = 0; i < 20; ++i, start += 1024) {
        channel_.ingestPCMBuffer(test::makeBlock(1024, test::sine(500, 0.5, 44100), start, mono));
    }
    // The output length follows the rate ratio, less the resampler's history.
    EXPECT_NEAR(double(channel_.programFeed().ring().fill()), 20 * 1024 * 48000.0 / 44100, 64);
    std::vector<float> left(960), right(960);
    // The first read trims the ring back to its target fill and fades in.
    ASSERT_TRUE(channel_.programFeed().render(left.data(), right.data(), 960));
    // This second read is past the fade, and its 960 frames are ten whole cycles of 500 Hz, so no
    // partial cycle skews the RMS.
    ASSERT_TRUE(channel_.programFeed().render(left.data(), right.data(), 960));
    EXPECT_EQ(left, right);
    EXPECT_NEAR(test::rms(left.data(), 960), 0.5 / std::sqrt(2.0), 0.01);
}

TEST_F(AudioTrackProcessorTest, LogsCaptureFormatAndTimelineJumps) {
    test::ScopedDataDir dataDir;
    const AudioFormat s16{48000, 2, SampleType::int16, true};
    std::vector<std::int16_t> samples(2 * 480, 1000);
    const std::size_t bytes = samples.size() * 2;
    double t = 10.0;
    channel_.ingestCaptured(s16, samples.data(), bytes, t);            // format logged
    channel_.ingestCaptured(s16, samples.data(), bytes, t += 0.0105);  // under 1 ms: nothing
    // Each block lasts 480 frames, or 10 ms. The previous one began at 10.0105 and ends at
    // 10.0205; this one begins at 10.0225.
    channel_.ingestCaptured(s16, samples.data(), bytes, t += 0.012);   // 2 ms gap
    const AudioFormat f32{44100, 1, SampleType::float32, true};
    std::vector<float> mono(441, 0.1f);
    channel_.ingestCaptured(f32, mono.data(), mono.size() * 4, t + 5);  // new format, no jump
    const std::string log = test::readFile(applicationSupportFile("audio.log"));
    EXPECT_NE(log.find("[mic-1] capture format: 48000 Hz · 2 ch · 16-bit integer interleaved"),
              std::string::npos);
    EXPECT_NE(log.find("[mic-1] capture timeline jump +2.00 ms (#1)"), std::string::npos);
    EXPECT_EQ(log.find("(#2)"), std::string::npos);
    EXPECT_NE(log.find("[mic-1] capture format: 44100 Hz · 1 ch · 32-bit float interleaved"),
              std::string::npos);
    // The three 48 kHz blocks alone bring 1440 frames, so audio kept flowing across the jump.
    EXPECT_GT(channel_.programFeed().ring().fill(), 1400);
}

}  // namespace
}  // namespace qm
