/*
 * Checks the levels and ring health that the mixer engine publishes, with time moved by hand:
 * frames go into a channel, the queue advances by meterInterval, and meters() or audioHealth() is
 * read. The pushed blocks hold one constant value, so the expected figures can be worked out on
 * paper. Published values change on a tick and not when audio arrives, so a tick has to come
 * between pushing and reading.
 */
#include <gtest/gtest.h>

#include "MixerEngineFixture.h"
#include "audio/PcmFunctions.h"

namespace qm {
namespace {

using AudioMixerMetersTest = test::MixerEngineFixture;

PcmBuffer constantBlock(std::uint32_t frames, float value) {
    return test::makeBlock(frames, [value](std::uint64_t) { return value; });
}

TEST_F(AudioMixerMetersTest, InputsAndPeaksRiseAtOnceAndFallByTheirBallistics) {
    struct Case {
        float fader;
        std::vector<float> inputs, peaks;  // on the ticks after a jump from 0 to 0.5
    };
    // The fader scales the level first. After that an input falls to 0.8 and a peak to 0.94 of its
    // last value per tick, so 0.5 is followed by 0.4 and 0.32 as an input, but by 0.47 and 0.4418
    // as a peak.
    const Case cases[] = {
        {1.0f, {0.5f, 0.4f, 0.32f, 0.256f}, {0.5f, 0.47f, 0.4418f, 0.415292f}},
        {0.5f, {0.25f, 0.2f, 0.16f, 0.128f}, {0.25f, 0.235f, 0.2209f, 0.207646f}},
        {0.0f, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fader);
        // The tick after the removal drops the channel's meter values, so the fall of one case
        // cannot reach into the next.
        engine_->removeChannel("a");
        queue_.advance(AudioMixerEngine::meterInterval);
        auto& channel = addPushed("a");
        engine_->setLevel("a", c.fader);
        channel.ingestPCMBuffer(constantBlock(1024, 0.25f));  // level 0.5
        // Just one block was pushed: the first tick takes its level, and the later ticks find
        // nothing new and show the fall alone.
        for (std::size_t tick = 0; tick < c.inputs.size(); ++tick) {
            queue_.advance(AudioMixerEngine::meterInterval);
            EXPECT_NEAR(engine_->meters().inputs.at("a"), c.inputs[tick], 1e-6) << tick;
            EXPECT_NEAR(engine_->meters().peaks.at("a"), c.peaks[tick], 1e-6) << tick;
        }
    }
    engine_->removeChannel("a");
    queue_.advance(AudioMixerEngine::meterInterval);
    EXPECT_FALSE(engine_->meters().inputs.contains("a"));
    EXPECT_FALSE(engine_->meters().peaks.contains("a"));
}

TEST_F(AudioMixerMetersTest, HealthIsReportedEveryFifteenthTickFromTheFullestRing) {
    auto& channel = addPushed("a");
    channel.ingestPCMBuffer(constantBlock(3072, 0.1f));
    // The ingested 3072 frames are 64 ms. With 1728 more this feed holds 4800 frames, which at 48
    // kHz is the 100 ms expected below.
    channel.monitorFeed("monitor.headphones")->ring().write(constantBlock(1728, 0.1f));
    int reports = 0;
    QObject::connect(engine_.get(), &AudioMixerEngine::audioHealthChanged,
                     [&reports] { ++reports; });
    for (int tick = 1; tick < 15; ++tick) queue_.advance(AudioMixerEngine::meterInterval);
    EXPECT_TRUE(engine_->audioHealth().empty());
    queue_.advance(AudioMixerEngine::meterInterval);
    ASSERT_EQ(engine_->audioHealth().size(), 1u);  // no row for the clip channel "__sfx"
    EXPECT_EQ(engine_->audioHealth()[0],
              (AudioMixerEngine::AudioChannelHealth{"a", "Name a", 100, 0, 0, 0}));
    EXPECT_EQ(reports, 1);
    // Ticks 16 to 30 gather the same figures, so the signal must stay quiet.
    for (int tick = 0; tick < 15; ++tick) queue_.advance(AudioMixerEngine::meterInterval);
    EXPECT_EQ(reports, 1);  // unchanged: not assigned again
    engine_->renameChannel("a", "Guest");
    for (int tick = 0; tick < 14; ++tick) queue_.advance(AudioMixerEngine::meterInterval);
    EXPECT_EQ(engine_->audioHealth()[0].name, "Name a");
    queue_.advance(AudioMixerEngine::meterInterval);  // tick 45
    EXPECT_EQ(engine_->audioHealth()[0].name, "Guest");
    EXPECT_EQ(reports, 2);
}

TEST_F(AudioMixerMetersTest, TheProgramMeterMeasuresWhatPlaysAfterTheMaster) {
    system_.backend.outputs = {{7, "Speakers", "speakers", 48000}};
    auto& channel = addPushed("a");
    engine_->setProgramOutput(system_.backend.outputs.at(0));
    engine_->setProgramMasterGain(0.5f);
    channel.ingestPCMBuffer(constantBlock(8192, 0.25f));
    system_.playback->pull(1024);  // the opening fades and ramps
    const auto out = system_.playback->pull(1024);
    // The pull returns left and right interleaved, while the level is measured on separate
    // channels, so the samples are sorted apart first.
    PcmBuffer played(AudioFormat::common(), 1024);
    played.setFrameLength(1024);
    for (std::uint32_t i = 0; i < 1024; ++i) {
        played.floatChannel(0)[i] = out[2 * i];
        played.floatChannel(1)[i] = out[2 * i + 1];
    }
    queue_.advance(AudioMixerEngine::meterInterval);
    EXPECT_FLOAT_EQ(engine_->meters().program, pcmBufferLevel(played));
    // 0.25 through a master gain of 0.5 plays at 0.125, and the meter scale shows a constant block
    // at twice its value.
    EXPECT_FLOAT_EQ(engine_->meters().program, 0.25f);
    EXPECT_EQ(engine_->meters().monitors.at("monitor.headphones"), 0.0f);  // no device
}

}  // namespace
}  // namespace qm
