/*
 * Checks how the monitor buses are set up, stored and played. The storage tests write or change
 * settings, call restart() so that an engine reads them afresh, and compare whole MonitorInfo
 * values; where nothing may be saved, the bytes of the settings file are compared too. The
 * playback test gives two buses a device each, pulls blocks from both as a sound card would, and
 * compares samples and meter with the bus gain.
 */
#include <gtest/gtest.h>

#include "LogCapture.h"
#include "MixerEngineFixture.h"
#include "audio/PcmFunctions.h"

namespace qm {
namespace {

constexpr const char* monitorsKey = "Quillmarrow.monitorOutputs";

using AudioMixerMonitorsTest = test::MixerEngineFixture;

TEST_F(AudioMixerMonitorsTest, WithoutAStoredListTheOlderKeysMakeTheHeadphonesBus) {
    struct Case {
        std::optional<double> cueGain;
        float expectedGain;
    };
    for (const Case c : {Case{0.7, 0.7f}, Case{std::nullopt, 1.0f}}) {
        // A missing gain is traced as -1.
        SCOPED_TRACE(c.cueGain.value_or(-1));
        // A stored list would be used instead of the older keys, so it has to be gone before the
        // restart.
        settings_->remove(monitorsKey);
        settings_->setString("Quillmarrow.previewOutputUID", "headset");
        if (c.cueGain) {
            settings_->setDouble("Quillmarrow.cueMasterGain", *c.cueGain);
        } else {
            settings_->remove("Quillmarrow.cueMasterGain");
        }
        restart();
        ASSERT_EQ(engine_->monitors().size(), 1u);
        EXPECT_EQ(engine_->monitors()[0],
                  (MonitorInfo{"monitor.headphones", "Headphones", c.expectedGain, false, "headset",
                               false, false}));
        // Reading the older keys writes nothing; the list is first stored when a bus is changed,
        // as the mute below does.
        EXPECT_FALSE(settings_->contains(monitorsKey));
    }
    engine_->setMonitorMuted("monitor.headphones", true);
    ASSERT_TRUE(settings_->contains(monitorsKey));
    // The gain of 1.0 expected after this restart comes from the second case, the last to run,
    // which had no stored cue gain.
    restart();
    EXPECT_EQ(engine_->monitors()[0], (MonitorInfo{"monitor.headphones", "Headphones", 1.0f, true,
                                                   "headset", false, false}));
}

TEST_F(AudioMixerMonitorsTest, AddedBusesAreNamedAsGivenRemovableAndComeBackInANewEngine) {
    // The id ends in the clock's time in whole milliseconds, cut and not rounded: 12.3456 s gives
    // 12345.
    hostClock_.set(12.3456);
    const std::string id = engine_->addMonitorOutput("Monitor 2");
    EXPECT_EQ(id, "monitor.1-1-12345");
    ASSERT_EQ(engine_->monitors().size(), 2u);
    EXPECT_EQ(engine_->monitors()[1],
              (MonitorInfo{id, "Monitor 2", 1.0f, false, std::nullopt, true, true}));
    // A name of nothing but white space is refused and the old one stays; other names lose the
    // white space at both ends, so the next call stores "Booth".
    engine_->renameMonitorOutput(" \n ", id);
    EXPECT_EQ(engine_->monitors()[1].name, "Monitor 2");
    engine_->renameMonitorOutput("  Booth \n", id);
    engine_->setMonitorGain(id, 0.4f);
    // An infinite gain is refused, so 0.4 is what the restart brings back.
    engine_->setMonitorGain(id, std::numeric_limits<float>::infinity());
    restart();
    ASSERT_EQ(engine_->monitors().size(), 2u);
    EXPECT_EQ(engine_->monitors()[1],
              (MonitorInfo{id, "Booth", 0.4f, false, std::nullopt, true, true}));

    engine_->removeMonitorOutput(id);
    ASSERT_EQ(engine_->monitors().size(), 1u);
    // Equal bytes afterwards show that the two refused removals did not even save.
    const std::string before = fileBytes();
    engine_->removeMonitorOutput("monitor.headphones");  // never the last bus
    engine_->removeMonitorOutput("unknown");
    EXPECT_EQ(engine_->monitors().size(), 1u);
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(AudioMixerMonitorsTest, TheSourceLabelNamesTheCuedChannelsInRowOrder) {
    addPushed("a");
    addPushed("b");
    addPushed("c");
    EXPECT_EQ(engine_->monitorSourceLabel(), "monitor mix");
    // Cued as c, then a, yet the label lists a first: it follows the rows and not the order of the
    // calls.
    engine_->setCue(true, "c");
    engine_->setCue(true, "a");
    EXPECT_EQ(engine_->monitorSourceLabel(), "soloing Name a, Name c");
}

TEST_F(AudioMixerMonitorsTest, AnUnreadableBusListIsKeptAsideBeforeTheFirstSave) {
    const std::string damaged = R"([{"id": "monitor.x", "name": "X", "gain": 1}])";  // no "muted"
    settings_->setString(monitorsKey, damaged);
    // One bad entry makes the engine drop the whole list and start with the headphones bus.
    restart();
    ASSERT_EQ(engine_->monitors().size(), 1u);
    EXPECT_EQ(engine_->monitors()[0].id, "monitor.headphones");
    test::LogCapture log;
    // This save would overwrite the damaged text, so the text is first copied to a key of its own,
    // with one log line.
    engine_->setMonitorGain("monitor.headphones", 0.5f);
    EXPECT_EQ(settings_->stringValue(std::string(monitorsKey) + ".unreadable"), damaged);
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(AudioMixerMonitorsTest, EachBusPlaysAtItsOwnVolumeAndMetersWhatItPlayed) {
    system_.backend.outputs = {{7, "Speakers", "speakers", 48000}, {9, "Booth", "booth", 48000}};
    auto& channel = addPushed("a");
    engine_->setMonitorDevice("monitor.headphones", system_.backend.outputs[0]);
    // The fake system's playback pointer moves on when another device is opened, so it is kept
    // here before the second bus gets its device.
    auto* headphones = system_.playback;
    const std::string booth = engine_->addMonitorOutput("Booth");
    engine_->setMonitorDevice(booth, system_.backend.outputs[1]);
    auto* boothPlayback = system_.playback;
    ASSERT_NE(headphones, boothPlayback);
    EXPECT_EQ(headphones->uid(), "speakers");
    EXPECT_EQ(boothPlayback->uid(), "booth");
    engine_->setMonitorGain(booth, 0.5f);
    // The channel feeds both buses, and a pull from one takes nothing from the other. The booth is
    // pulled four times in all, 4096 frames, so 8192 frames last to the end.
    channel.ingestPCMBuffer(test::makeBlock(8192, [](std::uint64_t) { return 0.5f; }));
    headphones->pull(1024);  // opening fades and ramps
    boothPlayback->pull(1024);
    auto out = headphones->pull(1024);
    // Samples are interleaved: 2 * 500 is the left sample of frame 500, and one more is its right
    // sample.
    EXPECT_FLOAT_EQ(out[2 * 500], 0.5f);
    out = boothPlayback->pull(1024);
    EXPECT_FLOAT_EQ(out[2 * 500 + 1], 0.25f);
    // The meter is the level of the last whole block, after the bus gain.
    PcmBuffer played(AudioFormat::common(), 1024);
    played.setFrameLength(1024);
    for (std::uint32_t i = 0; i < 1024; ++i) {
        played.floatChannel(0)[i] = out[2 * i];
        played.floatChannel(1)[i] = out[2 * i + 1];
    }
    EXPECT_FLOAT_EQ(engine_->monitorBus(booth)->mix.meterLevel(), pcmBufferLevel(played));
    engine_->setMonitorMuted(booth, true);
    // The first block after muting can still hold the ramp down; the second is silent throughout,
    // so the meter reads exactly 0.
    boothPlayback->pull(1024);
    boothPlayback->pull(1024);
    EXPECT_EQ(engine_->monitorBus(booth)->mix.meterLevel(), 0.0f);
}

}  // namespace
}  // namespace qm
