/*
 * Builds the application model over a fixture's services and checks that stored preferences shape
 * it, that its parts are wired to one another and that changes flow back into the preferences.
 * Tests put settings, ports and the mixer in place first, then call build(), then move time by
 * hand: the queue's advance() and runDue() run deferred work, and tick() makes a program frame.
 * Replay video is encoded in the background, so waitUntilEncoded() comes before its contents are
 * read. Resetting f.model ends one launch, and another build() starts the next over the same
 * stored values.
 */
#include <gtest/gtest.h>

#include "AppModelFixture.h"
#include "ai/AIConfig.h"
#include "app/MediaFolders.h"
#include "app/ports/MixerPort.h"
#include "audio/AudioMixerEngine.h"
#include "control/presenter/AnnotationSource.h"
#include "control/presenter/InkStore.h"
#include "control/presenter/PresenterEngine.h"
#include "media/SFXStore.h"
#include "outputs/ReplayBuffer.h"
#include "platform/virtualcam/FakeVirtualCameraBackend.h"
#include "render/CompositorEngine.h"
#include "switcher/SwitcherEngine.h"
#include "switcher/TransitionSound.h"

namespace qm {
namespace {

using test::AppModelFixture;

TEST(ModelSettings, EmptyPreferencesGiveTheFirstStartValues) {
    AppModelFixture f;
    auto& model = f.build();
    EXPECT_EQ(model.settings().editCanvas(), EditCanvas::horizontal);
    EXPECT_TRUE(model.settings().layoutSyncHorizontal());
    EXPECT_TRUE(model.settings().layoutSyncVertical());
    EXPECT_TRUE(model.settings().savedAudioInputIDs().empty());
    EXPECT_FALSE(model.settings().savedProgramOutputUID());
    EXPECT_TRUE(model.settings().virtualCameraEnabled());
    EXPECT_EQ(model.settings().canvasSize(), CanvasSize::hd1080);
    // The size is read from the compositor as well as from the settings, which shows that the
    // default reaches the renderer too.
    EXPECT_EQ(model.engine().canvasSize(), (std::pair{1920, 1080}));
    EXPECT_FALSE(model.remoteControl().remoteEnabled());
    EXPECT_EQ(model.settings().presenterInkFadeMinutes(), 0);
    EXPECT_TRUE(model.settings().replayEnabled());
    EXPECT_EQ(model.settings().replayDuration(), 60);
    EXPECT_EQ(model.recording().recordQuality(), RecordingQuality::hevcHigh);
    EXPECT_TRUE(model.recording().recordVideoIDs().empty());
    EXPECT_TRUE(model.settings().showOnboarding());
    // A first start writes none of the restored keys.
    for (auto key : {settings_key::recordQuality, settings_key::recordVideoIDs,
                     settings_key::editCanvas, settings_key::programOutputUID})
        EXPECT_FALSE(f.settings.contains(key)) << key;
}

// Each case stores one form of a value and loads ModelSettings alone, with no model around it. A
// wrong type, an unknown name or an unusable number falls back to the default: "Vertical" gives
// horizontal, a sync flag stored as text stays on, and -5 and 0 both give 60 where 12.5 is kept.
TEST(ModelSettings, StoredValuesAreUsedOnlyInTheirExactForm) {
    struct Case {
        const char* name;
        std::function<void(Settings&)> store;
        std::function<void(const ModelSettings&)> check;
    };
    const std::vector<Case> cases = {
        {"capitalised canvas",
         [](Settings& s) { s.setString(settings_key::editCanvas, "Vertical"); },
         [](const ModelSettings& m) { EXPECT_EQ(m.editCanvas, EditCanvas::horizontal); }},
        {"vertical canvas", [](Settings& s) { s.setString(settings_key::editCanvas, "vertical"); },
         [](const ModelSettings& m) { EXPECT_EQ(m.editCanvas, EditCanvas::vertical); }},
        {"sync as text", [](Settings& s) { s.setString(settings_key::layoutSyncH, "false"); },
         [](const ModelSettings& m) { EXPECT_TRUE(m.layoutSyncHorizontal); }},
        {"sync off", [](Settings& s) { s.setBool(settings_key::layoutSyncV, false); },
         [](const ModelSettings& m) { EXPECT_FALSE(m.layoutSyncVertical); }},
        {"negative replay", [](Settings& s) { s.setDouble(settings_key::replayDuration, -5); },
         [](const ModelSettings& m) { EXPECT_EQ(m.replayDuration, 60); }},
        {"zero replay", [](Settings& s) { s.setDouble(settings_key::replayDuration, 0); },
         [](const ModelSettings& m) { EXPECT_EQ(m.replayDuration, 60); }},
        {"short replay", [](Settings& s) { s.setDouble(settings_key::replayDuration, 12.5); },
         [](const ModelSettings& m) { EXPECT_EQ(m.replayDuration, 12.5); }},
        {"one unknown quality",
         [](Settings& s) {
             // One unknown name drops the whole map, so the valid hd720 of camera:a is lost with
             // it.
             s.setJson(settings_key::captureQualities,
                       Json{{"camera:a", "hd720"}, {"camera:b", "best"}});
         },
         [](const ModelSettings& m) { EXPECT_TRUE(m.captureQualities.empty()); }},
        {"known qualities",
         [](Settings& s) {
             s.setJson(settings_key::captureQualities, Json{{"camera:a", "hd720"}});
         },
         [](const ModelSettings& m) {
             EXPECT_EQ(m.captureQualities.at("camera:a"), CaptureQuality::hd720);
         }},
        {"canvas letter case", [](Settings& s) { s.setString(settings_key::canvasSize, "uhd4K"); },
         [](const ModelSettings& m) { EXPECT_EQ(m.canvasSize, CanvasSize::hd1080); }},
        {"canvas 1440", [](Settings& s) { s.setString(settings_key::canvasSize, "qhd1440"); },
         [](const ModelSettings& m) { EXPECT_EQ(m.canvasSize, CanvasSize::qhd1440); }},
        {"no virtual camera key", [](Settings&) {},
         [](const ModelSettings& m) { EXPECT_TRUE(m.virtualCameraEnabled); }},
        {"virtual camera off", [](Settings& s) { s.setBool(settings_key::vcamEnabled, false); },
         [](const ModelSettings& m) { EXPECT_FALSE(m.virtualCameraEnabled); }},
        {"inputs with a number",
         [](Settings& s) {
             // Lists follow the same all-or-nothing rule: the number 2 makes the valid "mic" go as
             // well.
             s.setJson(settings_key::audioInputIDs, Json::array({"mic", 2}));
         },
         [](const ModelSettings& m) { EXPECT_TRUE(m.savedAudioInputIDs.empty()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case keeps the value stored by one case from being loaded in
        // the next.
        test::TempDir dir;
        Settings settings(dir / "preferences.json");
        c.store(settings);
        c.check(ModelSettings::load(settings));
    }
}

TEST(AppModelRestore, RecordingSettingsAreRestoredOnlyWhenUsableAndBadOnesStayAsStored) {
    struct Case {
        const char* name;
        // Null, here and in videoIDs, means that the key is not stored at all, so the expected
        // value is the default.
        Json quality;
        Json videoIDs;
        RecordingQuality expectedQuality;
        std::set<std::string> expectedIDs;
    };
    const std::vector<Case> cases = {
        {"editing quality", "ProRes 422 (editing)", nullptr, RecordingQuality::proRes422, {}},
        {"other letter case", "prores 422 (editing)", nullptr, RecordingQuality::hevcHigh, {}},
        {"armed sources",
         nullptr,
         Json::array({"camera:a", "display:1"}),
         RecordingQuality::hevcHigh,
         {"camera:a", "display:1"}},
        {"ids with a number",
         nullptr,
         Json::array({"camera:a", 7}),
         RecordingQuality::hevcHigh,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppModelFixture f;
        if (!c.quality.is_null()) f.settings.setJson(settings_key::recordQuality, c.quality);
        if (!c.videoIDs.is_null()) f.settings.setJson(settings_key::recordVideoIDs, c.videoIDs);
        auto& model = f.build();
        EXPECT_EQ(model.recording().recordQuality(), c.expectedQuality);
        EXPECT_EQ(model.recording().recordVideoIDs(), c.expectedIDs);
        // Written back as it was read, or left alone: the stored value is unchanged either way.
        if (!c.quality.is_null()) {
            EXPECT_EQ(f.settings.jsonValue(settings_key::recordQuality), c.quality);
        }
        if (!c.videoIDs.is_null()) {
            EXPECT_EQ(f.settings.jsonValue(settings_key::recordVideoIDs), c.videoIDs);
        }
    }
}

// What each construction step leaves behind, in the order the steps run: the stored values
// each step reads differ from the first-start defaults, so a step that was skipped shows.
TEST(AppModelConstruction, EachStepLeavesItsPartBuiltAndWiredAndTheFirstTickReachesTheOutputs) {
    AppModelFixture f;
    f.legacySecrets->add({"com.fenwright.Quillmarrow", "operator", "legacy-secret"});
    // Stored in minutes, but the ink store counts in seconds: 2 becomes the fadeAfter() of 120
    // checked below.
    f.settings.setInt("Quillmarrow.presenterInkFade", 2);
    f.settings.setBool("Quillmarrow.verticalStudioMode", true);
    f.settings.setDouble(settings_key::progMasterGain, 0.25);
    f.settings.setString(settings_key::canvasSize, "qhd1440");
    // The two studio modes are stored with opposite values, so a switcher that took the other
    // one's key would show.
    f.settings.setBool("Quillmarrow.studioMode", false);
    auto& model = f.build();
    int aiRefreshes = 0;
    // Connected after build() has returned, so it counts only the refreshes that the queue starts
    // later.
    QObject::connect(&model.ai(), &AIConfig::isRefreshingChanged, [&] { ++aiRefreshes; });

    struct Step {
        const char* leaves;
        std::function<void()> check;
    };
    const std::vector<Step> steps = {
        {"the legacy secrets are in the keychain",
         [&] {
             EXPECT_EQ(f.keychain.read("com.fenwright.Quillmarrow", "operator").value(),
                       "legacy-secret");
         }},
        {"a first start offers onboarding",
         [&] { EXPECT_TRUE(model.settings().showOnboarding()); }},
        {"the presenter draws with the ink store, which fades as stored",
         [&] {
             EXPECT_EQ(model.presenting().presenter().inkStore(),
                       model.presenting().presenterInk().store());
             EXPECT_EQ(model.presenting().presenterInk().store()->fadeAfter(), 120);
         }},
        {"the pointer is followed", [&] { EXPECT_TRUE(f.pointer->moved); }},
        {"the presenter's windows report back",
         [&] {
             // The callbacks are only tested for being set; none of them is called here.
             EXPECT_TRUE(f.overlay->onExitInteractive);
             EXPECT_TRUE(f.overlay->onCompositingMissing);
             EXPECT_TRUE(f.bar->onClosed);
         }},
        {"the vertical switcher is in its stored studio mode",
         [&] { EXPECT_TRUE(model.verticalSwitcher().studioMode()); }},
        {"the program master gain is restored",
         [&] { EXPECT_FLOAT_EQ(model.audioMixer().programMasterGain(), 0.25f); }},
        {"the audio inputs are mirrored into the preferences",
         [&] { EXPECT_TRUE(f.settings.contains(settings_key::audioInputIDs)); }},
        {"the model's own hot keys are grabbed", [&] { EXPECT_GE(f.keys.grabbed.size(), 2u); }},
        {"the compositor renders the stored canvas size",
         [&] {
             EXPECT_EQ(model.engine().canvasSize(), (std::pair{2560, 1440}));
         }},
        {"the switchers find custom transitions and play their sounds",
         [&] {
             EXPECT_TRUE(model.switcher().customTransitionLookup);
             EXPECT_TRUE(model.verticalSwitcher().customTransitionLookup);
             EXPECT_TRUE(model.switcher().playTransitionSound);
             EXPECT_TRUE(model.studioSwitcher().playTransitionSound);
         }},
        {"the frame clock runs", [&] { EXPECT_TRUE(f.frames->isRunning()); }},
        {"the statistics have read the disk", [&] { EXPECT_GE(f.disk->queries, 1); }},
        {"the AI model lists are refreshed once the start is done",
         [&] {
             // No earlier step may run the queue: the refresh is still waiting in it, and an early
             // runDue() would make this zero fail.
             EXPECT_EQ(aiRefreshes, 0);
             f.queue.runDue();
             EXPECT_GE(aiRefreshes, 1);
         }},
        {"the main switcher is in its stored studio mode",
         [&] { EXPECT_FALSE(model.switcher().studioMode()); }},
        {"the program's first tick reaches the virtual camera and the replay",
         [&] {
             model.replay().waitUntilEncoded();  // the replay session is open
             // This is the first tick of the whole test, so one frame at the camera and one in the
             // replay are the exact counts; a tick in an earlier step would break both. The wait
             // after it lets the encoder finish the frame before the replay is counted.
             f.tick();
             ASSERT_EQ(f.vcam->frames().size(), 1u);
             model.replay().waitUntilEncoded();
             EXPECT_EQ(model.replay().contents().video.size(), 1u);
         }},
    };
    // The steps share one model and run in list order. An ASSERT that fails inside a step returns
    // from that lambda only, so the steps after it are still checked.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.leaves);
        step.check();
    }
}

TEST(AppModelConstruction, WhatAKilledExportOrReplaySaveLeftIsRemovedAtStart) {
    AppModelFixture f;
    const auto clips = clipsFolderURL();
    const auto replays = appSupportSubfolder("Replays");
    // Leftovers have a leading dot and end in .partial, while finished files have neither. Both
    // kinds are put in both folders, so the test also shows that the clean-up leaves finished
    // recordings alone.
    test::writeFile(clips / ".Talk trim 9.05.09 PM.mov.partial", "torn");
    test::writeFile(replays / ".Replay 9.05.09 PM.mov.partial", "torn");
    test::writeFile(clips / "Talk trim 9.00.00 PM.mov", "finished");
    test::writeFile(replays / "Replay 9.00.00 PM.mov", "finished");
    f.build();
    EXPECT_FALSE(std::filesystem::exists(clips / ".Talk trim 9.05.09 PM.mov.partial"));
    EXPECT_FALSE(std::filesystem::exists(replays / ".Replay 9.05.09 PM.mov.partial"));
    EXPECT_EQ(test::readFile(clips / "Talk trim 9.00.00 PM.mov"), "finished");
    EXPECT_EQ(test::readFile(replays / "Replay 9.00.00 PM.mov"), "finished");
}

TEST(AppModelConstruction, LegacySecretsAreInTheKeychainOnceTheModelIsMade) {
    AppModelFixture f;
    f.legacySecrets->add({"com.fenwright.Quillmarrow", "operator", "legacy-secret"});
    f.legacySecrets->add({"com.fenwright.Quillmarrow", "unreadable", "kept"});
    f.legacySecrets->refuseReads("unreadable");
    f.build();
    EXPECT_EQ(f.keychain.read("com.fenwright.Quillmarrow", "operator").value(), "legacy-secret");
    // The copied item is gone from the old store and the refused one is still there, so a secret
    // whose read fails is not lost.
    EXPECT_EQ(f.legacySecrets->items(), (std::vector<InMemoryLegacySecretStore::Item>{
                                            {"com.fenwright.Quillmarrow", "unreadable", "kept"}}));

    // Every launch tries again what is left.
    f.model.reset();
    f.build();
    // The read is the last call of the second launch: it is refused again, so no removal follows
    // it.
    EXPECT_EQ(f.legacySecrets->calls().back(), "read com.fenwright.Quillmarrow/unreadable");
}

TEST(AppModelWiring, ThePresenterInkStoreIsSharedAndFades) {
    AppModelFixture f;
    f.settings.setInt("Quillmarrow.presenterInkFade", 2);
    auto& model = f.build();
    // Both accessors must return the same store. The fade is checked on the one behind
    // presenterInk(), and it holds for the presenter only because they are one object.
    EXPECT_EQ(model.presenting().presenter().inkStore(), model.presenting().presenterInk().store());
    EXPECT_EQ(model.presenting().presenterInk().store()->fadeAfter(), 120);
}

TEST(AppModelWiring, SelectingALayerOnOneCanvasClearsTheOther) {
    AppModelFixture f;
    auto& model = f.build();
    auto& main = model.switcher();
    auto& vertical = model.verticalSwitcher();
    const auto mainLayer = Uuid::generate(), verticalLayer = Uuid::generate();
    const auto group = Uuid::generate();

    main.setSelectedLayerID(mainLayer);
    main.setSelectedGroupID(group);
    // A layer chosen on the vertical canvas clears both the layer and the group of the main one.
    vertical.setSelectedLayerID(verticalLayer);
    EXPECT_FALSE(main.selectedLayerID());
    EXPECT_FALSE(main.selectedGroupID());

    vertical.setSelectedGroupID(group);
    main.setSelectedLayerID(mainLayer);
    EXPECT_FALSE(vertical.selectedLayerID());
    // The directions differ: a layer chosen on the main canvas clears the vertical layer but
    // leaves the vertical group selected.
    EXPECT_EQ(vertical.selectedGroupID(), group);
    // The new selection outlives its own side effect. Clearing the other canvas is a change to
    // none there, and if that were passed back it would wipe the layer just chosen here.
    EXPECT_EQ(main.selectedLayerID(), mainLayer);

    // A change to none does nothing to the other canvas.
    vertical.setSelectedLayerID(std::nullopt);
    EXPECT_EQ(main.selectedLayerID(), mainLayer);
}

TEST(AppModelWiring, ProgramMasterGainIsRestoredAndWrittenBack) {
    AppModelFixture f;
    f.settings.setDouble(settings_key::progMasterGain, 0.25);
    auto& model = f.build();
    EXPECT_FLOAT_EQ(model.audioMixer().programMasterGain(), 0.25f);
    model.audioMixer().setProgramMasterGain(0.5f);
    // 0.5 is exact both as a float and as a double, so the gain can be compared without a
    // tolerance after the conversion.
    EXPECT_EQ(f.settings.doubleValue(settings_key::progMasterGain), 0.5);
}

TEST(AppModelWiring, RemovableChannelsAndTheProgramOutputAreMirroredIntoThePreferences) {
    AppModelFixture f;
    // The fake mixer is put in place before build(), so that the model is wired to it and hears
    // its later changes.
    auto& mixer = f.fakeMixer();
    mixer.removable = {"mic-a"};
    f.build();
    EXPECT_EQ(f.settings.stringArrayValue(settings_key::audioInputIDs),
              std::vector<std::string>{"mic-a"});
    // With no output chosen the key stays absent, rather than being written with an empty value.
    EXPECT_FALSE(f.settings.contains(settings_key::programOutputUID));

    mixer.setRemovable({"mic-a", "mic-b"});
    EXPECT_EQ(f.settings.stringArrayValue(settings_key::audioInputIDs),
              (std::vector<std::string>{"mic-a", "mic-b"}));
    // An equal list writes nothing.
    f.settings.remove(settings_key::audioInputIDs);
    // The key was just removed, so a write of the same list would bring it back; its absence shows
    // that an equal list is dropped before it reaches the preferences.
    mixer.setRemovable({"mic-a", "mic-b"});
    EXPECT_FALSE(f.settings.contains(settings_key::audioInputIDs));

    mixer.setOutput("speakers");
    EXPECT_EQ(f.settings.stringValue(settings_key::programOutputUID), "speakers");
    f.settings.remove(settings_key::programOutputUID);
    mixer.setOutput("speakers");
    // Neither repeating the current output nor going to none brings the removed key back.
    mixer.setOutput(std::nullopt);
    EXPECT_FALSE(f.settings.contains(settings_key::programOutputUID));
}

TEST(AppModelWiring, ProgramAudioBlocksReachTheReplayBuffer) {
    AppModelFixture f;
    auto& model = f.build();
    model.audioMixer().rebuildAll();  // what the device refresh does at first show
    ASSERT_TRUE(model.audioMixer().isRunningOnInternalClock());
    // Each tick makes one program block. The blocks wait until deliverProgramBlocks() passes them
    // on, and its result is the number delivered, here 4.
    for (int i = 0; i < 4; ++i) f.mix->tick(1024);
    EXPECT_EQ(model.audioMixer().deliverProgramBlocks(), 4);
    EXPECT_EQ(model.replay().contents().audio.size(), 4u);
    // Off, the replay keeps no audio.
    model.settings().setReplayEnabled(false);
    // The switch-off has to take effect before the next block is made. After it the four blocks
    // already held are gone, and the fifth is delivered without being kept.
    model.replay().waitUntilEncoded();
    f.mix->tick(1024);
    model.audioMixer().deliverProgramBlocks();
    EXPECT_TRUE(model.replay().contents().audio.empty());
}

TEST(AppModelWiring, VirtualCameraGetsTheBlackFrameWhileSwitchedOff) {
    AppModelFixture f;
    auto& model = f.build();
    model.settings().setVirtualCameraEnabled(false);
    EXPECT_EQ(f.settings.boolValue(settings_key::vcamEnabled), false);
    f.tick();
    f.tick();
    auto frames = f.vcam->frames();
    ASSERT_EQ(frames.size(), 2u);
    // This compares the frame pointers, not the pixels: the second tick sends the same black frame
    // again instead of making a new one.
    EXPECT_EQ(frames[0], frames[1]);
    EXPECT_EQ(frames[0]->width(), 1920);
    EXPECT_EQ(frames[0]->height(), 1080);
    // The middle pixel: row 540 of 1080 and column 960 of 1920. At four bytes a pixel it starts 4
    // * 960 = 3840 bytes into the row. The fourth byte is expected to be 255, so the black is
    // opaque.
    const auto* pixel = frames[0]->row(540) + 4 * 960;
    EXPECT_EQ((std::array{pixel[0], pixel[1], pixel[2], pixel[3]}),
              (std::array<std::uint8_t, 4>{0, 0, 0, 255}));

    model.settings().setVirtualCameraEnabled(true);
    f.tick();
    frames = f.vcam->frames();
    ASSERT_EQ(frames.size(), 3u);
    // Switched on again, the camera gets a frame other than the shared black one on the very next
    // tick.
    EXPECT_NE(frames[2], frames[0]);
}

TEST(AppModelWiring, CanvasSizeReachesTheCompositorAndTheReplayBuffer) {
    AppModelFixture f;
    auto& model = f.build();
    // The first wait lets the replay session open and the one after the tick lets its frame be
    // encoded. Without the first, the frame could arrive before there is a session to take it.
    model.replay().waitUntilEncoded();
    f.tick();
    model.replay().waitUntilEncoded();
    ASSERT_EQ(model.replay().contents().video.size(), 1u);

    model.settings().setCanvasSize(CanvasSize::uhd4k);
    EXPECT_EQ(f.settings.stringValue(settings_key::canvasSize), "uhd4k");
    EXPECT_EQ(model.engine().canvasSize(), (std::pair{3840, 2160}));
    model.replay().waitUntilEncoded();
    // The 1920×1080 frame held until now is dropped by the change of size, so the buffer does not
    // mix sizes.
    EXPECT_TRUE(model.replay().contents().video.empty());
    // The replay session now takes only 3840×2160 frames: the next tick renders one.
    f.tick();
    model.replay().waitUntilEncoded();
    EXPECT_EQ(model.replay().contents().video.size(), 1u);
}

TEST(AppModelWiring, ReplaySettersStoreAndReconfigure) {
    AppModelFixture f;
    auto& model = f.build();
    model.settings().setReplayEnabled(false);
    EXPECT_EQ(f.settings.boolValue(settings_key::replayEnabled), false);
    f.tick();
    // An empty buffer proves something only after the wait; without it, a frame still being
    // encoded would go unnoticed.
    model.replay().waitUntilEncoded();
    EXPECT_TRUE(model.replay().contents().video.empty());
    model.settings().setReplayDuration(15);
    EXPECT_EQ(f.settings.doubleValue(settings_key::replayDuration), 15);
}

TEST(AppModelSettings, RecordAndCanvasChoicesAreWrittenAtOnce) {
    AppModelFixture f;
    auto& model = f.build();
    model.recording().toggleRecordVideoID("camera:a");
    EXPECT_EQ(f.settings.stringArrayValue(settings_key::recordVideoIDs),
              std::vector<std::string>{"camera:a"});
    // The second toggle disarms the source again, and the stored list follows it down to empty.
    model.recording().toggleRecordVideoID("camera:a");
    EXPECT_EQ(f.settings.stringArrayValue(settings_key::recordVideoIDs),
              std::vector<std::string>{});
    model.settings().setEditCanvas(EditCanvas::vertical);
    EXPECT_EQ(f.settings.stringValue(settings_key::editCanvas), "vertical");
    model.recording().setRecordQuality(RecordingQuality::proRes422);
    // What is stored is the quality's full label. Loading needs the exact same text, letter case
    // included, so a changed label would send stored choices back to the default.
    EXPECT_EQ(f.settings.stringValue(settings_key::recordQuality), "ProRes 422 (editing)");
    // A quality for a source that is not live is only stored.
    model.settings().setCaptureQuality(CaptureQuality::hd720, "camera:later");
    EXPECT_EQ(f.settings.jsonValue(settings_key::captureQualities),
              (Json{{"camera:later", "hd720"}}));
}

// Sets up the sound tests: the fake mixer is in place before any build(), and one library item,
// whoosh, is added once the model exists, because the store belongs to the model. What gets played
// is then read from f.mixerPort->played.
class TransitionSounds : public testing::Test {
  protected:
    TransitionSounds() { f.fakeMixer(); }
    AppModel& build() {
        auto& model = f.build();
        model.sfxStore().appendGenerated(whoosh);
        return model;
    }
    // Only the delay varies between tests. The gain of 0.5 and the fade of 0.1 are there to be
    // found again in the mixer's record of what it played.
    TransitionSound sound(double delay) {
        TransitionSound s;
        s.soundID = whoosh.id;
        s.delay = delay;
        s.gain = 0.5;
        s.fadeIn = 0.1;
        return s;
    }
    AppModelFixture f;
    SFXItem whoosh{Uuid::generate(), "Whoosh", "whoosh.wav"};
};

TEST_F(TransitionSounds, AShortDelayPlaysAtOnceALongerOneLater) {
    auto& model = build();
    model.sounds().playTransitionSound(sound(0.01));
    // The sound has started although the queue has not been run, so a delay of 0.01 s is handled
    // inside the call.
    ASSERT_EQ(f.mixerPort->played.size(), 1u);
    EXPECT_EQ(f.mixerPort->played[0].file, model.sfxStore().dir() / "whoosh.wav");
    EXPECT_FLOAT_EQ(f.mixerPort->played[0].gain, 0.5f);
    EXPECT_EQ(f.mixerPort->played[0].fadeIn, 0.1);
    EXPECT_EQ(model.sounds().nowPlayingSFXID(), whoosh.id);

    // A delay of 0.02 s does go through the queue: after 0.019 s only the first sound has played,
    // and at 0.019 + 0.002 = 0.021 s the second one has too.
    model.sounds().playTransitionSound(sound(0.02));
    f.queue.advance(0.019);
    EXPECT_EQ(f.mixerPort->played.size(), 1u);
    f.queue.advance(0.002);
    EXPECT_EQ(f.mixerPort->played.size(), 2u);

    // An unknown library item plays nothing.
    auto unknown = sound(0);
    // The delay is 0, so a known item would play inside the call; the unchanged count can be read
    // without running the queue.
    unknown.soundID = Uuid::generate();
    model.sounds().playTransitionSound(unknown);
    EXPECT_EQ(f.mixerPort->played.size(), 2u);
}

// The main switcher gets both hooks, the studio switcher only the sound and the vertical switcher
// only the lookup. An unset hook tests as false, so a caller has to check it before use.
TEST_F(TransitionSounds, OnlyTheSwitchersThatAskForThemGetTheHooks) {
    auto& model = build();
    EXPECT_TRUE(model.switcher().playTransitionSound);
    EXPECT_TRUE(model.studioSwitcher().playTransitionSound);
    EXPECT_FALSE(model.verticalSwitcher().playTransitionSound);
    EXPECT_TRUE(model.switcher().customTransitionLookup);
    EXPECT_TRUE(model.verticalSwitcher().customTransitionLookup);
    EXPECT_FALSE(model.studioSwitcher().customTransitionLookup);
    // An id that matches no custom transition gives an empty result, so the switcher can tell that
    // there is none.
    EXPECT_FALSE(model.switcher().customTransitionLookup(Uuid::generate()));
}

TEST_F(TransitionSounds, ALoopingSoundRestartsUntilClearedOrDeleted) {
    auto& model = build();
    model.sounds().setLoopingSFXID(whoosh.id);
    model.sounds().playSFXItem(whoosh);
    // No program or monitor output: the hint is logged once per start.
    EXPECT_EQ(model.messageLog().lines(),
              std::vector<std::string>{std::string(SoundEffects::kSoundOutputHint)});
    // The end of a sound is only noted here and the restart comes from the queue, so finishSound()
    // needs a runDue() after it before the counts are read.
    f.mixerPort->finishSound();
    f.queue.runDue();
    EXPECT_EQ(f.mixerPort->played.size(), 2u);
    EXPECT_EQ(model.messageLog().lines().size(), 2u);

    // With an output present, further starts log no hint, so the log stays at two lines from here
    // on.
    f.mixerPort->outputUID = "speakers";
    model.sounds().setLoopingSFXID(std::nullopt);
    // Whether to loop is decided when the sound ends, so clearing the choice during playback is
    // enough to prevent another start.
    f.mixerPort->finishSound();
    f.queue.runDue();
    EXPECT_EQ(f.mixerPort->played.size(), 2u);
    EXPECT_FALSE(model.sounds().nowPlayingSFXID());

    model.sounds().setLoopingSFXID(whoosh.id);
    model.sounds().playSFXItem(whoosh);
    EXPECT_EQ(model.messageLog().lines().size(), 2u);
    // Deleting the item ends the loop without a call to setLoopingSFXID(). The count of 3 below
    // includes the start made by playSFXItem() just above, and the end of that sound adds none.
    model.sfxStore().remove(whoosh.id);
    f.mixerPort->finishSound();
    f.queue.runDue();
    EXPECT_EQ(f.mixerPort->played.size(), 3u);
    EXPECT_FALSE(model.sounds().nowPlayingSFXID());
}

TEST(AppModelWiring, ExtensionManagerReportsReachTheModelOnTheMainQueue) {
    AppModelFixture f;
    EXPECT_FALSE(f.build().extensionManager());  // no virtual-camera backend, no manager
    // The first model is dropped before the port changes, and the second build() then picks up the
    // backend.
    f.model.reset();
    f.ports.virtualCameraBackend =
        std::make_shared<FakeVirtualCameraBackend>(std::make_shared<FakeVirtualCameraState>());
    auto& model = f.build();
    ASSERT_TRUE(model.extensionManager());
    const SystemExtensionManager::Status activated{SystemExtensionManager::Status::Kind::activated,
                                                   ""};
    model.extensionManager()->onStatusChange(activated);
    model.extensionManager()->onLog("Camera installed.");
    // The callbacks have returned, yet the status is still unknown: a report is only queued by its
    // callback, and runDue() applies it to the model.
    EXPECT_EQ(model.devices().extensionStatus().kind,
              SystemExtensionManager::Status::Kind::unknown);
    f.queue.runDue();
    EXPECT_EQ(model.devices().extensionStatus(), activated);
    EXPECT_EQ(model.messageLog().lines().back(), "Camera installed.");
}

TEST(AppModelNames, RenamingTrimsSpacesAndTabsAndMediaNamesWin) {
    AppModelFixture f;
    auto& model = f.build();
    EXPECT_EQ(model.library().displayNameForSource("image:/x.png"), "image:/x.png");
    // Only spaces and tabs are cut. The leading space and tab and the trailing space go, but
    // trimming stops at the line break, which stays part of the name.
    model.library().renameSource("image:/x.png", " \tLogo\n ");
    EXPECT_EQ(model.library().displayNameForSource("image:/x.png"), "Logo\n");
    // This name trims to nothing, and an empty name is ignored, so the earlier one stays.
    model.library().renameSource("image:/x.png", " \t ");
    EXPECT_EQ(model.library().mediaNames().at("image:/x.png"), "Logo\n");
}

// The fixture has the same name as the class it tests. Inside its tests the plain name means the
// fixture, which is why the NDI test writes qm::Watchers to reach the signal.
class Watchers : public testing::Test {
  protected:
    AppModelFixture f;
};

TEST_F(Watchers, StatisticsTickEverySecondAndTheDiskFigureAtStartAndEveryFifthTick) {
    f.disk->capacity = VolumeCapacity{25, 100};
    auto& model = f.build();
    EXPECT_EQ(f.disk->queries, 1);
    EXPECT_EQ(model.stats().diskFreePercent(), 25);
    // The start has made one read. After 4.5 s only four ticks have passed; the fifth, at 5 s,
    // makes the second read, and the next 10 s add two more, at 10 s and 15 s.
    f.queue.advance(4.5);
    EXPECT_EQ(f.disk->queries, 1);
    f.queue.advance(0.5);
    EXPECT_EQ(f.disk->queries, 2);
    f.queue.advance(10);
    EXPECT_EQ(f.disk->queries, 4);
    // -1 means that nothing is running, which keeps it apart from 0, the first second of a
    // recording or a stream.
    EXPECT_EQ(model.stats().recordingSeconds(), -1);
    EXPECT_EQ(model.stats().liveSeconds(), -1);
    EXPECT_EQ(model.stats().liveStreamCount(), 0);

    // A volume without a total keeps the last figure; no space at all is 0 %.
    f.disk->capacity = VolumeCapacity{50, std::nullopt};
    f.queue.advance(5);
    EXPECT_EQ(model.stats().diskFreePercent(), 25);
    f.disk->capacity = VolumeCapacity{0, 100};
    f.queue.advance(5);
    EXPECT_EQ(model.stats().diskFreePercent(), 0);
}

TEST(StatusFigures, ArithmeticTable) {
    namespace sf = status_figures;
    // The arguments are the present time, the start, the length of pauses already ended and the
    // start of a pause still running: 1090 - 1000 - 0 - (1090 - 1070) = 70.
    EXPECT_EQ(sf::recordingSeconds(1090, 1000, 0, 1070), 70);  // a running 20 s pause
    // Part seconds are cut off, not rounded: 10.9 gives 10.
    EXPECT_EQ(sf::recordingSeconds(1010.9, 1000, 0, std::nullopt), 10);
    EXPECT_EQ(sf::recordingSeconds(1030, 1000, 4, std::nullopt), 26);  // an ended pause
    // The start comes first here and the present time second, the reverse of recordingSeconds().
    // The difference of 65.7 is cut to 65.
    EXPECT_EQ(sf::liveSeconds(100.0, 165.7), 65);
    EXPECT_EQ(sf::liveSeconds(std::nullopt, 165.7), -1);
    EXPECT_EQ(sf::roundedFPS(59.5), 60);
    EXPECT_EQ(sf::roundedFPS(59.4), 59);
    EXPECT_EQ(sf::diskFreePercent(VolumeCapacity{0, 100}), 0);
    // Unknown free space counts as none and gives 0, whereas a volume that is not known at all
    // gives no figure.
    EXPECT_EQ(sf::diskFreePercent(VolumeCapacity{std::nullopt, 100}), 0);
    // More free space than the total is capped at 100. A total of only 0.5, on the next line,
    // gives no figure instead of a capped one.
    EXPECT_EQ(sf::diskFreePercent(VolumeCapacity{200, 100}), 100);
    EXPECT_EQ(sf::diskFreePercent(VolumeCapacity{1, 0.5}), std::nullopt);
    EXPECT_EQ(sf::diskFreePercent(std::nullopt), std::nullopt);
}

TEST_F(Watchers, NdiNamesArePublishedSortedAndOnlyOnChange) {
    // The network is local to the test, while the model belongs to the fixture and would outlive
    // it. That is why the model is reset by hand at the end.
    test::TestNdiNetwork network;
    f.ports.ndi = &network.manager;
    auto& model = f.build();
    int announcements = 0;
    QObject::connect(&model.watchers(), &qm::Watchers::ndiSourceNamesChanged,
                     [&] { ++announcements; });
    // Each try moves the queue on by 2 s to bring another poll. The names need not be there after
    // the first one, so waitUntil() repeats it.
    auto publishedAfterPolls = [&](std::vector<std::string> expected) {
        return test::waitUntil([&] {
            f.queue.advance(2);
            return model.watchers().ndiSourceNames() == expected;
        });
    };
    network.publish("Studio B");
    network.publish("Studio A");
    ASSERT_TRUE(publishedAfterPolls({"Studio A", "Studio B"}));
    // Both names were on the network before the queue moved, so a single announcement covers them.
    // They were published as B, then A, and come out sorted.
    EXPECT_EQ(announcements, 1);
    // Reads of an unchanged network announce nothing; the next real change announces once more.
    const int reads = network.runtime->sourceReads;
    // Waits for reads rather than for time: only after at least two more reads does the unchanged
    // announcement count show that equal results are kept quiet.
    ASSERT_TRUE(test::waitUntil([&] {
        f.queue.advance(2);
        return network.runtime->sourceReads >= reads + 2;
    }));
    EXPECT_EQ(announcements, 1);
    network.publish("Studio C");
    ASSERT_TRUE(publishedAfterPolls({"Studio A", "Studio B", "Studio C"}));
    EXPECT_EQ(announcements, 2);
    f.model.reset();  // the model's finder goes before the network
}

TEST(AppModelLifetime, QueuedWorkAndLateCallbacksTouchNothingOnceTheModelIsGone) {
    test::TestNdiNetwork network;
    // Declared after the network and so destroyed before it, which keeps the manager alive for as
    // long as the fixture can use it.
    AppModelFixture f;
    f.ports.ndi = &network.manager;
    auto& mixer = f.fakeMixer();
    auto& model = f.build();
    const SFXItem item{Uuid::generate(), "Late", "late.wav"};
    model.sfxStore().appendGenerated(item);
    TransitionSound late;
    late.soundID = item.id;
    late.delay = 5;
    model.sounds().playTransitionSound(late);
    f.queue.advance(2);  // an NDI read is now queued
    // The follow-up to a finished sound goes through the queue, so this leaves one more entry
    // waiting when the model is destroyed.
    mixer.finishSound();
    f.model.reset();
    // The sound was due 5 s after the call and only 2 s had passed, so its time comes within these
    // 10 s, when the model is already gone.
    f.queue.advance(10);
    // The mixer outlives the model and can still report changes; neither of these two may reach
    // the destroyed object.
    mixer.setRemovable({"x"});
    mixer.setOutput("y");
    EXPECT_TRUE(mixer.played.empty());
}

}  // namespace
}  // namespace qm
