/*
 * Drives the audio mixer through hand-operated fakes, so each step of time, audio and device state
 * is set by the test. Constant-valued blocks are pushed into a channel, then consumed either by
 * ticks of a manual mix clock or by pulls on a fake playback stream. The mixed blocks reach the
 * sinks when deliverProgramBlocks is called. Delayed work such as rebuilds and server polling is
 * driven by advancing the queue, so a check made before the advance sees the state before that
 * work.
 */
#include <gtest/gtest.h>

#include "AudioTestSignals.h"
#include "FakeAudioSystem.h"
#include "LockedManualMainQueue.h"
#include "TempDir.h"
#include "audio/AudioMixerEngine.h"
#include "base/Settings.h"

namespace qm {
namespace {

// Member order matters: the settings path needs the data directory, the queue needs the host
// clock, and the engine holds references to several of them, so it is declared after them and
// destroyed before them.
class AudioMixerEngineTest : public ::testing::Test {
  protected:
    AudioMixerEngineTest() {
        system_.backend.outputs = {{7, "Speakers", "speakers"}, {9, "Headset", "headset"}};
        auto clock = std::make_unique<ManualMixClock>();
        // The engine takes ownership of the clock, so this raw pointer is good only while that
        // engine lives. A test that replaces engine_ must not tick through it.
        mixClock_ = clock.get();
        engine_ =
            std::make_unique<AudioMixerEngine>(system_, settings_, queue_, hostClock_,
                                               std::move(clock), AudioMixerEngine::Options{false});
    }

    // Pushes `frames` of a constant into the channel.
    void push(AudioTrackProcessor& channel, std::uint32_t frames, float value = 0.5f) {
        // The frame index is ignored: with a constant signal, an expected output is just the
        // product of the gains, wherever in the block it is sampled.
        channel.ingestPCMBuffer(test::makeBlock(frames, [value](std::uint64_t) { return value; }));
    }

    // The buffer address is kept for identity comparison only, as the block is lent to the sink
    // for the call. The sample needed later is therefore copied out at once.
    struct Delivery {
        char sink;
        const PcmBuffer* buffer;
        double time;
        float lastSample;
    };
    void recordSinks() {
        // Builds one sink per letter, all appending to the same list, so the list also records the
        // order in which the sinks were called. The size and format checks run on each delivery.
        auto recorder = [this](char name) {
            return [this, name](const PcmBuffer& block, double time) {
                EXPECT_EQ(block.frameLength(), 1024u);
                EXPECT_EQ(block.format(), AudioFormat::common());
                deliveries_.push_back({name, &block, time, block.floatChannel(0)[1023]});
            };
        };
        engine_->sinks().setProgramAudioSink(recorder('p'));
        engine_->sinks().setNdiAudioSink(recorder('n'));
        engine_->sinks().setStreamAudioSink(recorder('s'));
        engine_->sinks().setReplayAudioSink(recorder('r'));
    }

    test::ScopedDataDir dataDir_;
    Settings settings_{dataDir_.path() / "preferences.json"};
    ManualHostClock hostClock_{100.0};
    test::LockedManualMainQueue queue_{hostClock_};
    test::FakeAudioSystem system_;
    ManualMixClock* mixClock_ = nullptr;
    std::unique_ptr<AudioMixerEngine> engine_;
    std::vector<Delivery> deliveries_;
};

TEST_F(AudioMixerEngineTest, TapHandsContiguousBlocksToTheFourSinksInOrder) {
    recordSinks();
    auto& channel =
        engine_->addSourceChannel("ndiaudio:cam", "Cam (NDI)", "network", false, std::nullopt);
    ASSERT_TRUE(engine_->isRunningOnInternalClock());
    // Eight blocks' worth of audio: the six ticks below use 6144 frames, and the later seventh
    // tick still finds real input.
    push(channel, 8192);
    for (int i = 0; i < 6; ++i) mixClock_->tick(1024);
    EXPECT_EQ(engine_->deliverProgramBlocks(), 6);
    // Six blocks times four sinks. It is an ASSERT because the loop below indexes the list without
    // further checks.
    ASSERT_EQ(deliveries_.size(), 24u);
    for (std::size_t block = 0; block < 6; ++block) {
        SCOPED_TRACE(block);
        const std::string order = {deliveries_[4 * block].sink, deliveries_[4 * block + 1].sink,
                                   deliveries_[4 * block + 2].sink,
                                   deliveries_[4 * block + 3].sink};
        EXPECT_EQ(order, "pnsr");
        // All four sinks must get the very same buffer and timestamp, not copies of equal content.
        for (int k = 1; k < 4; ++k) {
            EXPECT_EQ(deliveries_[4 * block + k].buffer, deliveries_[4 * block].buffer);
            EXPECT_EQ(deliveries_[4 * block + k].time, deliveries_[4 * block].time);
        }
        // The host clock stands still at 100, so the times must advance by frame count: block 3 is
        // due at 100 + 3072 / 48000 = 100.064.
        EXPECT_NEAR(deliveries_[4 * block].time, 100.0 + block * 1024 / 48000.0, 1e-9);
        // The first block still carries the feed's opening gain ramp.
        EXPECT_NEAR(deliveries_[4 * block].lastSample, 0.5f, block == 0 ? 1e-3f : 0.0f);
    }

    // An empty callable detaches one sink; the next block then adds three deliveries, 24 + 3 = 27.
    engine_->sinks().setNdiAudioSink({});
    mixClock_->tick(1024);
    engine_->deliverProgramBlocks();
    EXPECT_EQ(deliveries_.size(), 27u);
}

TEST_F(AudioMixerEngineTest, FaderAndMasterReachTheDeviceButOnlyTheFaderTheTap) {
    recordSinks();
    auto& channel = engine_->addSourceChannel("mic", "Mic", "network", false, std::nullopt);
    engine_->setProgramOutput(system_.backend.outputs[0]);
    ASSERT_TRUE(engine_->isPlayingOnDevice());
    EXPECT_FALSE(engine_->isRunningOnInternalClock());
    EXPECT_EQ(system_.playback->uid(), "speakers");
    channel.level = 0.5f;
    // The level was written straight to the channel's field, so the gains are applied explicitly
    // before any audio is pulled.
    engine_->applyAllGains();
    engine_->setProgramMasterGain(0.8f);
    // Enough for all six pulls in this test (6144 frames), so a zero in the output can't come from
    // the input running dry.
    push(channel, 16000);
    system_.playback->pull(1024);  // fades and ramps settle
    auto out = system_.playback->pull(1024);
    // The output is interleaved stereo, so frame 1000 sits at indexes 2000 and 2001. Sample 0.5
    // times fader 0.5 times master 0.8 gives 0.2.
    EXPECT_FLOAT_EQ(out[2 * 1000], 0.5f * 0.5f * 0.8f);
    EXPECT_FLOAT_EQ(out[2 * 1000 + 1], 0.5f * 0.5f * 0.8f);
    engine_->deliverProgramBlocks();
    ASSERT_FALSE(deliveries_.empty());
    // 0.5 times the fader's 0.5: the master gain is absent from what the sinks get.
    EXPECT_FLOAT_EQ(deliveries_.back().lastSample, 0.25f);

    engine_->setProgramMuted(true);
    // The first pull after a mute change absorbs the gain ramp; the checked values come from the
    // second.
    system_.playback->pull(1024);
    out = system_.playback->pull(1024);
    EXPECT_EQ(out[2 * 500], 0.0f);
    engine_->deliverProgramBlocks();
    EXPECT_FLOAT_EQ(deliveries_.back().lastSample, 0.25f);  // the sinks still get the mix
    engine_->setProgramMuted(false);
    // Mute is separate from the master gain, so unmuting brings back 0.8 without setting it again.
    EXPECT_EQ(engine_->programMasterGain(), 0.8f);
    system_.playback->pull(1024);
    out = system_.playback->pull(1024);
    EXPECT_FLOAT_EQ(out[2 * 500], 0.2f);
}

TEST_F(AudioMixerEngineTest, UnpluggedDeviceKeepsTheSinksFedAndReturnsWhenPluggedIn) {
    recordSinks();
    auto& channel = engine_->addSourceChannel("mic", "Mic", "network", false, std::nullopt);
    engine_->setProgramOutput(system_.backend.outputs[1]);
    ASSERT_TRUE(engine_->isPlayingOnDevice());

    // The device vanishes: the stream dies and the device list changes.
    system_.backend.outputs.erase(system_.backend.outputs.begin() + 1);
    system_.playback->fail();
    system_.backend.notify(AudioDeviceBackend::Change::devices);
    // Runs what is already due without moving time, which separates the immediate fallback to the
    // internal clock from the delayed rebuild.
    queue_.runDue();
    EXPECT_TRUE(engine_->isRunningOnInternalClock());  // at once, before the rebuild
    push(channel, 4096);
    for (int i = 0; i < 4; ++i) mixClock_->tick(1024);
    EXPECT_EQ(engine_->deliverProgramBlocks(), 4);
    const int rebuilds = engine_->rebuildCount();
    queue_.advance(0.4);
    EXPECT_EQ(engine_->rebuildCount(), rebuilds + 1);  // the two events fold into one rebuild
    EXPECT_TRUE(engine_->programOutputOffline());
    // The choice is remembered while the device is absent; offline is reported separately. The
    // ASSERT guards the dereference that follows.
    ASSERT_TRUE(engine_->programOutput());
    EXPECT_EQ(engine_->programOutput()->uid, "headset");
    EXPECT_TRUE(engine_->isRunningOnInternalClock());

    // Plugged in again under a new id.
    system_.backend.outputs.push_back({12, "Headset", "headset"});
    // Moves well past the last rebuild, so that the new event doesn't fall into the quiet time
    // that follows one.
    queue_.advance(2.0);
    system_.backend.notify(AudioDeviceBackend::Change::devices);
    queue_.advance(0.4);
    EXPECT_FALSE(engine_->programOutputOffline());
    EXPECT_EQ(engine_->programOutput()->id, 12u);
    EXPECT_TRUE(engine_->isPlayingOnDevice());
    EXPECT_FALSE(engine_->isRunningOnInternalClock());
}

TEST_F(AudioMixerEngineTest, DeviceEventsRebuildOnlyWhenTheBoundDeviceChanges) {
    // Fixes the rate before binding, so that the first case below presents an identical device.
    system_.backend.outputs[0].sampleRate = 48000;
    engine_->setProgramOutput(system_.backend.outputs[0]);
    ASSERT_TRUE(engine_->isPlayingOnDevice());
    using Outputs = std::vector<AudioOutputDevice>;
    struct Case {
        const char* what;
        Outputs outputs;
        int rebuilds;
    };
    // The cases run in sequence on one engine, each judged against the state the previous one
    // left. "Still gone" expects no rebuild only because the case before it already handled the
    // loss, so they can't be reordered freely.
    const Case cases[] = {
        {"our own stream changes the device", {{7, "Speakers", "speakers", 48000}}, 0},
        {"another device comes", {{7, "Speakers", "speakers", 48000}, {3, "USB", "usb", 0}}, 0},
        {"the bound device changes its rate", {{7, "Speakers", "speakers", 44100}}, 1},
        {"the bound device goes", {{3, "USB", "usb", 0}}, 1},
        {"and is still gone", {}, 0},
        {"the bound device comes back", {{15, "Speakers", "speakers", 48000}}, 1},
        {"it stays", {{15, "Speakers", "speakers", 48000}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        system_.backend.outputs = c.outputs;
        const int before = engine_->rebuildCount();
        // Three notifications per case show that a burst costs at most one rebuild. The two
        // seconds after it keep the cases from overlapping.
        for (int i = 0; i < 3; ++i) system_.backend.notify(AudioDeviceBackend::Change::devices);
        queue_.advance(2.0);
        EXPECT_EQ(engine_->rebuildCount(), before + c.rebuilds);
    }
    EXPECT_TRUE(engine_->isPlayingOnDevice());
    EXPECT_EQ(engine_->programOutput()->id, 15u);
}

TEST_F(AudioMixerEngineTest, ALostSoundServerIsAskedAgainEverySecondUntilTheDeviceIsBack) {
    engine_->setProgramOutput(system_.backend.outputs[0]);
    system_.backend.unreachable = true;
    system_.playback->fail();
    system_.backend.notify(AudioDeviceBackend::Change::devices);
    queue_.advance(0.5);
    EXPECT_TRUE(engine_->isRunningOnInternalClock());
    EXPECT_TRUE(engine_->programOutputOffline());
    // Counted after the loss has been handled, so the check below proves that unanswered scans
    // cause no further rebuilds.
    const int rebuilds = engine_->rebuildCount();
    const int scans = system_.backend.scans;
    queue_.advance(3.0);
    EXPECT_GE(system_.backend.scans, scans + 3);
    EXPECT_EQ(engine_->rebuildCount(), rebuilds);

    system_.backend.unreachable = false;
    queue_.advance(1.5);
    EXPECT_EQ(engine_->rebuildCount(), rebuilds + 1);
    EXPECT_TRUE(engine_->isPlayingOnDevice());
    EXPECT_FALSE(engine_->programOutputOffline());
    // An exact match after five more seconds shows that polling has stopped, not merely slowed.
    const int settled = system_.backend.scans;
    queue_.advance(5.0);
    EXPECT_EQ(system_.backend.scans, settled);  // no more polling once it answers
}

TEST_F(AudioMixerEngineTest, StartedWithoutASoundServerItMixesAndLooksForOneEverySecond) {
    // The fixture's engine was built with a reachable server, so it is replaced after the flag is
    // set to cover construction without one.
    engine_.reset();
    system_.backend.unreachable = true;
    engine_ = std::make_unique<AudioMixerEngine>(system_, settings_, queue_, hostClock_,
                                                 std::make_unique<ManualMixClock>(),
                                                 AudioMixerEngine::Options{false});
    int reports = 0;
    QObject::connect(engine_.get(), &AudioMixerEngine::soundServerReachableChanged,
                     [&reports] { ++reports; });
    EXPECT_FALSE(engine_->soundServerReachable());
    EXPECT_FALSE(engine_->soundServerError().empty());
    EXPECT_TRUE(engine_->isRunningOnInternalClock());
    const int scans = system_.backend.scans;
    queue_.advance(3.0);
    EXPECT_GE(system_.backend.scans, scans + 3);
    // Repeated failed scans don't emit the signal; it reports a change of state, so the count
    // stays 0 until the server answers.
    EXPECT_EQ(reports, 0);

    system_.backend.unreachable = false;
    queue_.advance(1.5);
    EXPECT_TRUE(engine_->soundServerReachable());
    EXPECT_TRUE(engine_->soundServerError().empty());
    EXPECT_EQ(reports, 1);
    engine_->setProgramOutput(system_.backend.outputs[0]);
    EXPECT_TRUE(engine_->isPlayingOnDevice());
}

TEST_F(AudioMixerEngineTest, ConfigurationChangesFoldIntoOneRebuildAndAQuietSecond) {
    const int start = engine_->rebuildCount();
    // Changes at 0, 0.1 and 0.2 s; by 0.5 s they have produced a single rebuild.
    engine_->handleConfigurationChange();
    queue_.advance(0.1);
    engine_->handleConfigurationChange();
    queue_.advance(0.1);
    engine_->handleConfigurationChange();
    queue_.advance(0.3);
    EXPECT_EQ(engine_->rebuildCount(), start + 1);
    queue_.advance(0.5);
    // At 1.0 s this is still within a second of that rebuild, and no second one has followed by
    // 1.5 s.
    engine_->handleConfigurationChange();
    queue_.advance(0.5);
    EXPECT_EQ(engine_->rebuildCount(), start + 1);
    queue_.advance(0.5);
    // At 2.0 s the quiet time is over, so this change leads to a rebuild by 2.4 s.
    engine_->handleConfigurationChange();
    queue_.advance(0.4);
    EXPECT_EQ(engine_->rebuildCount(), start + 2);
}

TEST_F(AudioMixerEngineTest, NoDeviceChosenStaysOffTheDeviceAndRefreshLeavesItAlone) {
    engine_->setProgramOutput(std::nullopt);
    EXPECT_FALSE(engine_->isPlayingOnDevice());
    EXPECT_TRUE(engine_->isRunningOnInternalClock());
    // Neither a refresh nor a rebuild may pick a device by itself, and having none chosen doesn't
    // count as offline.
    engine_->refreshOutputDevices();
    engine_->rebuildAll();
    EXPECT_FALSE(engine_->programOutput());
    EXPECT_FALSE(engine_->programOutputOffline());
    const std::string log = test::readFile(dataDir_.path() / "support" / "audio.log");
    // Matches the log text literally, so rewording that message breaks this test.
    EXPECT_NE(log.find("rebuildAll (program: none, monitors: 1)"), std::string::npos);
}

TEST_F(AudioMixerEngineTest, RebuildResetsEveryProgramRing) {
    auto& channel = engine_->addSourceChannel("mic", "Mic", "network", false, std::nullopt);
    push(channel, 20000);
    // Nothing has ticked or pulled yet, so all pushed frames are still queued; the rebuild then
    // discards them but keeps the channel.
    EXPECT_EQ(channel.programFeed().ring().fill(), 20000);
    engine_->rebuildAll();
    EXPECT_EQ(channel.programFeed().ring().fill(), 0);
    engine_->removeChannel("mic");
    EXPECT_EQ(engine_->channel("mic"), nullptr);
    ASSERT_EQ(engine_->channels().size(), 1u);
    // The remaining channel was not added by the test: the engine has it on its own, so an emptied
    // mixer still lists one.
    EXPECT_EQ(engine_->channels()[0].id, "__sfx");
}

}  // namespace
}  // namespace qm
