/*
 * Checks the mixer engine's channel list against the fixture's fake devices, manual queue and
 * settings file. A change goes through an engine setter, and the tests then compare the places
 * that must agree: the channel's row, its processor, the feed gains and the stored routing or
 * order. restart() stands for a new run of the program, so what survives it came from the
 * settings. Audio moves when a test ticks the mix clock, and device notices arrive when it runs
 * the queue, which keeps the order of events in the test's hands.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "LogCapture.h"
#include "MixerEngineFixture.h"
#include "switcher/SwitcherEngine.h"

namespace qm {
namespace {

using test::orderKey;
using test::routingKey;

using AudioMixerChannelsTest = test::MixerEngineFixture;

TEST_F(AudioMixerChannelsTest, SettersChangeRowAndProcessorTogetherAndGainsAndSavesAsTheyShould) {
    using Engine = AudioMixerEngine;
    // One setter a case: `changed` looks at the row and the processor together, so updating one
    // without the other fails. `appliesGains` tells whether the setter also pushes levels into the
    // feeds.
    struct Case {
        const char* what;
        std::function<void(Engine&)> operation;
        std::function<bool(const Engine::ChannelInfo&, const AudioTrackProcessor&)> changed;
        bool appliesGains;
    };
    const Case cases[] = {
        {"setLevel", [](Engine& e) { e.setLevel("a", 0.5f); },
         [](auto& r, auto& p) { return r.level == 0.5f && p.level == 0.5f; }, true},
        {"setAir", [](Engine& e) { e.setAir(false, "a"); },
         [](auto& r, auto& p) { return !r.air && !p.air; }, true},
        {"setCue", [](Engine& e) { e.setCue(true, "a"); },
         [](auto& r, auto& p) { return r.cue && p.cue; }, true},
        {"setMonitor", [](Engine& e) { e.setMonitor(false, "a"); },
         [](auto& r, auto& p) { return !r.monitor && !p.monitor; }, true},
        {"setAfv", [](Engine& e) { e.setAfv(true, "a"); },
         [](auto& r, auto& p) { return r.afv && p.afv && r.air && p.air; }, false},
        {"renameChannel", [](Engine& e) { e.renameChannel("a", "  Host mic \n"); },
         [](auto& r, auto&) { return r.name == "Host mic"; }, false},
        {"clearCue", [](Engine& e) { e.clearCue(); },
         [](auto& r, auto& p) { return !r.cue && !p.cue; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Saved routing would carry one case's level or air into the next, so the entry goes
        // before the engine is built anew.
        settings_->remove(routingKey);
        restart();
        auto& a = addPushed("a");
        auto& b = addPushed("b");
        // Clearing needs something to clear, and two cued channels show that one call still sends
        // one notice.
        if (std::string(c.what) == "clearCue") {
            engine_->setCue(true, "a");
            engine_->setCue(true, "b");
        }
        // A level set behind the engine's back shows whether the gains are applied again.
        b.level = 0.25f;
        const std::string before = fileBytes();
        int notices = 0;
        // Connected after the setup calls, so the count holds just the notices of the operation
        // itself.
        QObject::connect(engine_.get(), &AudioMixerEngine::channelsChanged,
                         [&notices] { ++notices; });
        c.operation(*engine_);
        EXPECT_TRUE(c.changed(row("a"), a));
        EXPECT_EQ(notices, 1);
        // Channel b is not the target. Its feed gain moves from 1 to 0.25 if the setter applied
        // gains to all channels, and stays at 1 if it did not.
        EXPECT_FLOAT_EQ(b.programFeed().gain(), c.appliesGains ? 0.25f : 1.0f);
        EXPECT_NE(fileBytes(), before);
        const auto stored = storedRouting();
        EXPECT_EQ(stored["a"]["name"], row("a").name);
        EXPECT_EQ(stored["a"]["afv"], row("a").afv);
        EXPECT_EQ(stored["a"]["cue"], row("a").cue);
    }
}

TEST_F(AudioMixerChannelsTest, AnUnknownIdentifierChangesNothingAndWritesNothing) {
    addPushed("a");
    engine_->setLevel("a", 0.7f);
    const std::string before = fileBytes();
    // Rows and file bytes are both compared, because a setter could leave the rows alone and still
    // rewrite the file.
    const auto rows = engine_->channels();
    engine_->setLevel("nope", 0.1f);
    engine_->setAir(false, "nope");
    engine_->setCue(true, "nope");
    engine_->setMonitor(false, "nope");
    engine_->setAfv(true, "nope");
    engine_->renameChannel("nope", "X");
    engine_->moveChannel("nope", "a");
    engine_->removeChannel("nope");
    EXPECT_EQ(engine_->channels(), rows);
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(AudioMixerChannelsTest, RenamingToBlanksOrANonFiniteLevelKeepsTheOldValue) {
    addPushed("a");
    engine_->renameChannel("a", " \n\t ");
    EXPECT_EQ(row("a").name, "Name a");
    engine_->setLevel("a", 0.4f);
    // Not-a-number and infinity are refused before anything is touched, so the row, the processor
    // and the stored value still agree on 0.4.
    engine_->setLevel("a", std::numeric_limits<float>::quiet_NaN());
    engine_->setLevel("a", std::numeric_limits<float>::infinity());
    EXPECT_EQ(row("a").level, 0.4f);
    EXPECT_EQ(engine_->channel("a")->level, 0.4f);
    EXPECT_EQ(storedRouting()["a"]["level"].get<float>(), 0.4f);
}

TEST_F(AudioMixerChannelsTest, AudioFollowsTheRealSwitchersProgramScene) {
    SwitcherEngine switcher(SwitcherEngine::Role::main, hostClock_, queue_);
    // The switcher reports its program scene to the mixer from here on; the takes below rely on
    // this link.
    switcher.setAudioMixer(engine_);
    auto& camera = addPushed("ndiaudio:CAM", true, "ndi:CAM");
    engine_->addInput({1, "mic", "Mic", 48000, 2});
    engine_->setAfv(true, "mic");
    // The microphone follows too but has no video source. Starting it off air makes a wrong switch
    // by the first take visible.
    engine_->setAir(false, "mic");
    // afv alone leaves air and the mix as they were.
    engine_->setAir(false, "ndiaudio:CAM");
    engine_->setAfv(true, "ndiaudio:CAM");
    EXPECT_FALSE(row("ndiaudio:CAM").air);
    // Taken after the last setter, so a difference later could come from nothing but the takes.
    const std::string savedBefore = storedRouting().dump();

    // Puts a scene of (source, hidden) layers on preview and cuts it to program without a
    // transition time, so the new program scene is in force when the call returns.
    auto take = [&switcher](std::vector<std::pair<std::string, bool>> layers) {
        MixerScene scene;
        for (const auto& [source, hidden] : layers) {
            LayerState layer(source);
            layer.hidden = hidden;
            scene.layers.push_back(layer);
        }
        switcher.loadLayoutToPreview(scene);
        switcher.takeBuiltIn(TransitionKind::cut, 0);
    };
    take({{"camera:front", false}, {"ndi:CAM", true}});  // hidden layers count
    EXPECT_TRUE(row("ndiaudio:CAM").air);
    EXPECT_TRUE(camera.air);
    EXPECT_FALSE(row("mic").air);  // no video source: never switched
    pushTone(camera);
    EXPECT_GT(tapLevel(), 0.2);
    EXPECT_EQ(storedRouting().dump(), savedBefore);  // not saved until another change
    // A save writes the whole map, so changing the microphone's level also stores the air state
    // that the take gave the camera.
    engine_->setLevel("mic", 0.5f);
    EXPECT_TRUE(storedRouting()["ndiaudio:CAM"]["air"].get<bool>());

    take({{"camera:front", false}});
    EXPECT_FALSE(row("ndiaudio:CAM").air);
    EXPECT_FALSE(camera.air);
    tapLevel(2);  // the gain ramps down over one block
    pushTone(camera);
    EXPECT_LT(tapLevel(), 1e-6);
    // The second take switched air off, but no setter has run since, so the file still holds the
    // earlier value.
    EXPECT_TRUE(storedRouting()["ndiaudio:CAM"]["air"].get<bool>());
}

TEST_F(AudioMixerChannelsTest, OrderFollowsTheSavedOrderAndMovesAreStored) {
    // Only "a" and "b" have saved places. They come first in the saved order, whatever order they
    // are added in; "__sfx" and "c" follow in the order they joined.
    settings_->setStringArray(orderKey, {"b", "a"});
    restart();
    addPushed("a");
    addPushed("c");
    addPushed("b");
    EXPECT_EQ(rowIDs(), (std::vector<std::string>{"b", "a", "__sfx", "c"}));

    struct Case {
        const char* id;
        const char* before;
        std::vector<std::string> expected;
    };
    // The moves build on one another: the second case starts from the rows the first one leaves.
    // An unknown target puts the channel last, as "b" shows.
    const Case cases[] = {
        {"c", "c", {"b", "a", "__sfx", "c"}},
        {"c", "b", {"c", "b", "a", "__sfx"}},
        {"b", "unknown", {"c", "a", "__sfx", "b"}},
        {"__sfx", "c", {"__sfx", "c", "a", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " before " + c.before);
        const auto order = settings_->stringArrayValue(orderKey);
        engine_->moveChannel(c.id, c.before);
        EXPECT_EQ(rowIDs(), c.expected);
        if (std::string(c.id) == c.before) {
            // Moving a channel before itself must not store the order, even though the rows now
            // show more channels than the saved list.
            EXPECT_EQ(settings_->stringArrayValue(orderKey), order);
        } else {
            EXPECT_EQ(engine_->channelOrder(), c.expected);
            EXPECT_EQ(settings_->stringArrayValue(orderKey), c.expected);
        }
    }
    // A value of the wrong type reads as no saved order instead of stopping the engine.
    settings_->setString(orderKey, "not an array");
    restart();
    EXPECT_TRUE(engine_->channelOrder().empty());
}

TEST_F(AudioMixerChannelsTest, RoutingComesBackInANewEngineAndCueNeverDoes) {
    EXPECT_EQ(row("__sfx"), (AudioMixerEngine::ChannelInfo{"__sfx", "Sound FX", 0.9f, true, false,
                                                           true, false, false, "music.note"}));
    addPushed("a");
    engine_->setLevel("a", 0.3f);
    engine_->setAir(false, "a");
    engine_->setMonitor(false, "a");
    engine_->setAfv(true, "a");
    // The cue is stored with the rest of the routing, yet the row and the processor below both
    // come back with it off.
    engine_->setCue(true, "a");
    engine_->renameChannel("a", "Guest");
    engine_->setLevel("__sfx", 0.6f);
    restart();
    auto& a = addPushed("a");
    EXPECT_EQ(row("a"), (AudioMixerEngine::ChannelInfo{"a", "Guest", 0.3f, false, false, false,
                                                       true, true, "network"}));
    EXPECT_FALSE(a.cue);
    EXPECT_EQ(a.level, 0.3f);
    EXPECT_EQ(row("__sfx").level, 0.6f);

    // Without "monitor" the entry reads monitor on.
    storeRouting(R"({"b": {"level": 0.5, "air": true, "cue": true, "afv": false}})");
    // There is no restart here: an entry is looked up when its channel is added, so routing
    // written under a running engine counts for channels that come later.
    addPushed("b");
    EXPECT_TRUE(row("b").monitor);
    EXPECT_FALSE(row("b").cue);
    EXPECT_EQ(row("b").level, 0.5f);
}

TEST_F(AudioMixerChannelsTest, AnUnreadableRoutingIsKeptAsideBeforeTheFirstSaveReplacesIt) {
    const std::string damaged = R"({"a": {"level": 0.2, "air": false, "cue": false, "afv": false},)"
                                R"( "b": {"level": 0.4, "air": false, "cue": false}})";
    storeRouting(damaged);
    restart();
    // Started before the channel is added, so a warning from reading or from saving would be
    // caught, and the count of one covers both.
    test::LogCapture log;
    addPushed("a");  // one entry without "afv" spoils the map: creator's defaults
    EXPECT_EQ(row("a").level, 1.0f);
    EXPECT_TRUE(row("a").air);
    EXPECT_EQ(settings_->stringValue(routingKey), damaged);  // reading alone keeps it
    engine_->setLevel("a", 0.8f);
    // The save would overwrite the text it could not read, so that text is copied under a second
    // key first.
    EXPECT_EQ(settings_->stringValue(std::string(routingKey) + ".unreadable"), damaged);
    EXPECT_EQ(storedRouting()["a"]["level"].get<float>(), 0.8f);
    const auto lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find(".unreadable") != std::string::npos;
                            }),
              1);
    engine_->setLevel("a", 0.7f);  // readable now: nothing more is kept aside
    EXPECT_EQ(settings_->stringValue(std::string(routingKey) + ".unreadable"), damaged);
}

TEST_F(AudioMixerChannelsTest, ASaveKeepsTheRoutingOfAbsentDevicesButNotOfRemovedChannels) {
    storeRouting(R"({"usb-mic": {"level": 0.2, "air": false, "cue": false, "afv": false,)"
                 R"( "name": "Desk"}})");
    restart();
    addPushed("a");
    engine_->setLevel("a", 0.5f);  // the microphone is not plugged in: it has no row
    EXPECT_EQ(storedRouting()["usb-mic"]["name"], "Desk");
    engine_->removeChannel("a");
    // A save merges in stored entries that have no row, which is how "usb-mic" survives. This
    // later save shows that the removed "a" is not brought back by the same merge.
    engine_->setLevel("__sfx", 0.5f);
    EXPECT_FALSE(storedRouting().contains("a"));
    EXPECT_TRUE(storedRouting().contains("usb-mic"));
}

TEST_F(AudioMixerChannelsTest, ASourceChannelIsMadeOnceAndConvertsWhatIsPushed) {
    auto& channel = addPushed("ndiaudio:CAM", false, "ndi:CAM");
    const auto rowBefore = row("ndiaudio:CAM");
    // The identifier is taken, so the existing channel is returned and the new name, icon and
    // video source are ignored.
    auto& again = engine_->addSourceChannel("ndiaudio:CAM", "Other", "mic", true, "ndi:OTHER");
    EXPECT_EQ(&again, &channel);
    EXPECT_EQ(channel.videoSourceID, "ndi:CAM");
    EXPECT_EQ(row("ndiaudio:CAM"), rowBefore);
    EXPECT_EQ(engine_->channels().size(), 2u);

    const AudioFormat mono44{44100, 1, SampleType::float32, false};
    std::uint64_t frame = 0;
    // 16 blocks of 441 frames are 160 ms, or about 7680 frames at 48 kHz. That passes the 3072
    // needed to start and covers the 6 * 1024 = 6144 read below. Counting `frame` on keeps the
    // sine unbroken between blocks.
    for (int i = 0; i < 16; ++i, frame += 441) {
        channel.ingestPCMBuffer(test::makeBlock(441, test::sine(1000, 0.5, 44100), frame, mono44));
    }
    std::vector<float> left, right;
    engine_->sinks().setProgramAudioSink([&](const PcmBuffer& block, double) {
        EXPECT_EQ(block.format(), AudioFormat::common());
        left.insert(left.end(), block.floatChannel(0), block.floatChannel(0) + 1024);
        right.insert(right.end(), block.floatChannel(1), block.floatChannel(1) + 1024);
    });
    for (int i = 0; i < 6; ++i) mixClock_->tick(1024);
    engine_->deliverProgramBlocks();
    ASSERT_EQ(left.size(), 6u * 1024);
    EXPECT_EQ(left, right);
    // The first 2048 frames are skipped to leave out the fade-in. A sine of amplitude 0.5 has an
    // RMS of about 0.354.
    EXPECT_NEAR(test::rms(left.data() + 2048, 2048), 0.5 / std::sqrt(2.0), 0.02);
}

TEST_F(AudioMixerChannelsTest, RemovingAChannelTakesItsProcessorRowsOrderAndOfflineMark) {
    engine_->addInput({1, "usb-mic", "USB Mic", 48000, 2});
    addPushed("a");
    // The move stores an order that contains "usb-mic", so its removal from that list can be seen
    // afterwards.
    engine_->moveChannel("usb-mic", "__sfx");
    engine_->syncDeviceChannels({});
    ASSERT_TRUE(engine_->offlineChannels().contains("usb-mic"));
    const auto rows = engine_->channels();
    int rebuilds = engine_->rebuildCount();
    // The built-in effects channel cannot be removed: the call changes no row and causes no
    // rebuild.
    engine_->removeChannel("__sfx");
    EXPECT_EQ(engine_->channels(), rows);
    EXPECT_EQ(engine_->rebuildCount(), rebuilds);

    engine_->removeChannel("usb-mic");
    EXPECT_EQ(engine_->channel("usb-mic"), nullptr);
    EXPECT_FALSE(engine_->channelIndex("usb-mic"));
    EXPECT_TRUE(engine_->offlineChannels().empty());
    EXPECT_EQ(engine_->rebuildCount(), rebuilds + 1);
    EXPECT_EQ(settings_->stringArrayValue(orderKey), (std::vector<std::string>{"__sfx", "a"}));

    // Added again later while its device is present: it is online.
    engine_->addInput({2, "usb-mic", "USB Mic", 48000, 2});
    engine_->syncDeviceChannels({{2, "usb-mic", "USB Mic", 48000, 2}});
    EXPECT_TRUE(engine_->offlineChannels().empty());
}

TEST_F(AudioMixerChannelsTest, MissingInputsAreAddedInOrderAndAbsentOnesSkippedQuietly) {
    // "b" exists already and keeps its place. "c" comes before "a" because the wanted list sets
    // the order, not the device list, and "gone" has no device and is passed over without a log
    // line.
    engine_->addInput({1, "b", "Mic B", 48000, 2});
    test::LogCapture log;
    engine_->addMissingInputs(
        {"c", "gone", "a", "b"},
        {{1, "a", "Mic A", 48000, 2}, {1, "b", "Mic B", 48000, 2}, {3, "c", "Mic C", 48000, 1}});
    EXPECT_EQ(rowIDs(), (std::vector<std::string>{"__sfx", "b", "c", "a"}));
    EXPECT_EQ(row("c").icon, "mic");
    EXPECT_EQ(row("c").name, "Mic C");
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(AudioMixerChannelsTest, CompanionDevicesGetTheirNamesAndStartOffAir) {
    // The identifier decides the treatment: this device gets a different name from the one passed
    // in, the second keeps its own, and both start off air with their own icons.
    engine_->addInput({1, "QuillmarrowSystem_UID.capture", "Quillmarrow System", 48000, 2});
    engine_->addInput({2, "QuillmarrowSpeaker_UID.capture", "Quillmarrow Speaker", 48000, 2});
    EXPECT_EQ(row("QuillmarrowSystem_UID.capture"),
              (AudioMixerEngine::ChannelInfo{"QuillmarrowSystem_UID.capture", "Desktop Audio", 1.0f,
                                             false, false, true, false, true, "macwindow"}));
    EXPECT_EQ(
        row("QuillmarrowSpeaker_UID.capture"),
        (AudioMixerEngine::ChannelInfo{"QuillmarrowSpeaker_UID.capture", "Quillmarrow Speaker",
                                       1.0f, false, false, true, false, true, "phone.bubble"}));
    EXPECT_TRUE(engine_->micAuthorized());
    int notices = 0;
    QObject::connect(engine_.get(), &AudioMixerEngine::micAuthorizedChanged,
                     [&notices] { ++notices; });
    // Access was granted already, yet a request still sends its notice, so a listener waiting for
    // the answer gets one.
    engine_->requestMicrophoneAccess();
    EXPECT_TRUE(engine_->micAuthorized());
    EXPECT_EQ(notices, 1);
}

TEST_F(AudioMixerChannelsTest, ACaptureThatEndsMarksTheChannelOfflineUntilTheDeviceSync) {
    engine_->addInput({1, "usb-mic", "USB Mic", 48000, 2});
    ASSERT_EQ(system_.captures.size(), 1u);
    system_.captures[0]->fail();
    // The end of a capture is handled on the main queue, so the offline mark appears once the
    // queue has run.
    queue_.runDue();
    EXPECT_TRUE(engine_->offlineChannels().contains("usb-mic"));
    EXPECT_FALSE(system_.captures[0]->isRunning());
    // The device returns with id 4 instead of 1. Its uid ties it to the channel, and the same
    // capture stream runs again.
    engine_->syncDeviceChannels({{4, "usb-mic", "USB Mic", 48000, 2}});
    EXPECT_TRUE(engine_->offlineChannels().empty());
    EXPECT_TRUE(system_.captures[0]->isRunning());
}

}  // namespace
}  // namespace qm
