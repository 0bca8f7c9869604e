/*
 * Checks how the model's library starts, parks, restarts, saves and removes sources, with scripted
 * sources and fake capture devices. Starts run on a worker and report back through the queue, so
 * the tests call settleStarts(), which runs the queue until no id is starting. Parking and the
 * stall watchdog run as passes on the queue: advancing it triggers them, the wall clock decides
 * how long a source has been off air, and the host clock how old a frame is. Other tests cover the
 * list of uses and the delete key, which look at scenes rather than at running sources.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "AppModelFixture.h"
#include "WaitUntil.h"
#include "app/LayoutStore.h"
#include "media/FireGraphicStore.h"
#include "render/CompositorEngine.h"
#include "scene/SourcesStore.h"
#include "sources/CameraSource.h"
#include "sources/ParkableSource.h"
#include "sources/ScreenCaptureSource.h"
#include "switcher/SwitcherEngine.h"
#include "switcher/TransitionStore.h"

namespace qm {
namespace {

using test::AppModelFixture;

// A source whose start the test scripts: it may fail, or wait until released.
class ScriptedSource : public BaseSource {
  public:
    explicit ScriptedSource(std::string id, std::string name = "Scripted")
        : BaseSource(std::move(id), std::move(name), SourceKind::still) {}
    // Runs on a worker when the library starts the source. The count goes up before the gate is
    // waited on, so a test can see that a start has begun and is stuck; a failure returns before
    // the source runs or publishes a frame.
    tl::expected<void, SourceError> start() override {
        ++starts;
        if (gate.valid()) gate.wait();
        if (failure) return tl::unexpected(SourceError{*failure});
        setRunning(true);
        auto picture = PixelBuffer::create(4, 4);
        picture->fill(0, 0, 255, 255);
        publish({picture, 0});
        return {};
    }
    void stop() override {
        ++stops;
        setRunning(false);
    }
    // Atomic because the worker counts while the test thread polls.
    std::atomic<int> starts{0};
    int stops = 0;
    std::optional<std::string> failure;
    // Left empty it is not valid and start() does not wait; a shared future can also be waited on
    // by a repeated start.
    std::shared_future<void> gate;
};

// Counts the calls and nothing more, so a parked instance still reports that it is running.
class ParkingSource final : public ScriptedSource, public ParkableSource {
  public:
    using ScriptedSource::ScriptedSource;
    void park() override { ++parks; }
    void unpark() override { ++unparks; }
    int parks = 0, unparks = 0;
};

class ModelSources : public testing::Test {
  protected:
    AppModel& build() { return f.build(); }
    // A failed ASSERT leaves this helper but not the test that called it.
    void settleStarts() {
        ASSERT_TRUE(test::waitUntil([&] {
            f.queue.runDue();
            return f.model->library().startingIDs().empty();
        }));
    }
    AppModelFixture f;
};

TEST_F(ModelSources, SourcesStartOnceAndOnlyRegistrationReportsAFailure) {
    auto& model = build();
    auto twice = std::make_shared<ScriptedSource>("still:a");
    model.library().registerSource(twice);
    // Registration has already begun a start, so this request is dropped, as is the later one for
    // a running source.
    model.library().startSource(twice, true);
    settleStarts();
    model.library().startSource(twice, true);  // running now
    settleStarts();
    EXPECT_EQ(twice->starts, 1);
    EXPECT_TRUE(model.engine().latestFrame("still:a"));

    auto failing = std::make_shared<ScriptedSource>("still:b", "Broken");
    failing->failure = "no picture";
    model.library().registerSource(failing);
    settleStarts();
    EXPECT_EQ(model.messageLog().lines(),
              std::vector<std::string>{"Failed to start Broken: no picture"});
    model.library().restartSource("still:b");
    settleStarts();
    // The restart tried again and failed again, yet the log gains just the restarting line: two
    // lines, not three.
    EXPECT_EQ(failing->starts, 2);
    EXPECT_EQ(model.messageLog().lines().size(), 2u);
    EXPECT_EQ(model.messageLog().lines().back(), "Restarting “Broken”…");
}

TEST_F(ModelSources, TheLiveRefreshRunsFiveTimesAtStart) {
    {
        // This first run leaves a session with clip:live on program, which the second model loads
        // before a source of that id exists.
        auto& model = build();
        model.switcher().addLayer(LayerState("clip:live"));
        model.layouts().take(model.switcher(), TransitionKind::cut);
        f.queue.runDue();
        model.sessions().saveSession();
        f.model.reset();
        f.queue.runDue();
    }
    auto& model = build();
    ASSERT_EQ(model.switcher().programScene().layers.size(), 1u);
    auto live = std::make_shared<ParkingSource>("clip:live");
    model.library().registerSource(live);  // the registration's own refresh
    EXPECT_EQ(live->unparks, 1);
    settleStarts();  // then the five of the start
    EXPECT_EQ(live->unparks, 6);
}

TEST_F(ModelSources, OffAirSourcesParkAfterSixSecondsButNeverWhileStarting) {
    auto& model = build();
    auto parking = std::make_shared<ParkingSource>("clip:a");
    auto plain = std::make_shared<ScriptedSource>("camera:a");
    auto starting = std::make_shared<ParkingSource>("clip:slow");
    // Holds the start of clip:slow open until the end of the test.
    std::promise<void> release;
    starting->gate = release.get_future().share();
    for (const auto& source : std::vector<std::shared_ptr<BaseSource>>{parking, plain, starting})
        model.library().registerSource(source);
    ASSERT_TRUE(test::waitUntil([&] { return starting->starts == 1; }));

    // Started just now: the first 5 s pass leaves everything; the second parks.
    f.wall.advance(5);
    // The wall clock moves first, because the pass runs inside queue.advance() and reads it then.
    // At 5 s the source is still within the limit, at 10 s it is past it.
    f.queue.advance(5);
    EXPECT_EQ(parking->parks, 0);
    f.wall.advance(5);
    f.queue.advance(5);
    EXPECT_EQ(parking->parks, 1);
    // Registered as long ago as the parked one, but its start is still blocked at the gate.
    EXPECT_EQ(starting->parks, 0);
    EXPECT_TRUE(model.library().isSourceParked("clip:a"));
    // Not a ParkableSource, so its time off air makes no difference.
    EXPECT_FALSE(model.library().isSourceParked("camera:a"));

    // On air again: stamped and woken, so it is not parked.
    model.switcher().addLayer(LayerState("clip:a"));
    f.queue.runDue();
    EXPECT_EQ(parking->unparks, 1);
    EXPECT_FALSE(model.library().isSourceParked("clip:a"));
    f.wall.advance(5);
    f.queue.advance(5);
    EXPECT_EQ(parking->parks, 1);
    // Lets the blocked start end before the fixture is destroyed.
    release.set_value();
    settleStarts();
}

class ModelScreenCapture : public ModelSources {
  protected:
    // The display is listed before the capture is added. The returned reference stays valid while
    // the library owns the source.
    ScreenCaptureSource& addDisplay() {
        const CaptureDisplay screen{1, 0, 0, 640, 360};
        f.screens.content.displays = {screen};
        auto& model = build();
        const auto id = model.library().addScreenCaptureSource(DisplayCaptureTarget{screen});
        settleStarts();
        return *dynamic_cast<ScreenCaptureSource*>(model.library().sourceWithID(id).get());
    }
    // Restarts run on a worker and count as starts while they run.
    std::size_t streamsOnceStarted() {
        settleStarts();
        return f.screens.streams.size();
    }
    // Does not wait, so call it only when no start is running.
    std::size_t streams() const { return f.screens.streams.size(); }
};

TEST_F(ModelScreenCapture, TheWatchdogRestartsOnlyCapturesThatStalledAfterDelivering) {
    auto& screen = addDisplay();
    ASSERT_TRUE(screen.isRunning());
    ASSERT_EQ(streams(), 1u);
    f.model->switcher().addLayer(LayerState(screen.id()));  // on air: never parked here

    f.wall.advance(40);
    f.queue.advance(10);
    EXPECT_EQ(streamsOnceStarted(), 1u);  // never delivered a frame

    // Frame times are host-clock times; the next pass is 10 s from now.
    f.screens.lastStream()->deliver(0xff0000, CaptureFrameStatus::complete, f.clock.now() - 20);
    f.wall.advance(3600);  // the wall clock jumps: no stall for that
    f.queue.advance(10);
    EXPECT_EQ(streamsOnceStarted(), 1u);
    // At the pass above the frame was 20 + 10 = 30 s old, which still counts as live; this one
    // will be 21 + 10 = 31 s old and so stalled.
    f.screens.lastStream()->deliver(0xff0000, CaptureFrameStatus::complete, f.clock.now() - 21);
    f.wall.advance(-7200);  // nor does a jump back hide one
    f.queue.advance(10);
    EXPECT_EQ(streamsOnceStarted(), 2u);
    EXPECT_EQ(f.model->messageLog().lines().back(),
              "“Display 1” stalled — restarting the capture.");
}

TEST_F(ModelScreenCapture, RestartsLeaveTheMainThreadFree) {
    struct Case {
        const char* name;
        std::function<void(AppModel&, ScreenCaptureSource&)> trigger;
    };
    const std::vector<Case> cases{
        {"manual", [](AppModel& m, ScreenCaptureSource& s) { m.library().restartSource(s.id()); }},
        {"wake", [](AppModel& m, ScreenCaptureSource&) { m.watchers().restartCaptureAfterWake(); }},
        {"watchdog",
         [this](AppModel&, ScreenCaptureSource&) {
             // A frame stamped 0 is past the stall limit by the next pass.
             f.screens.lastStream()->deliver(0xff, CaptureFrameStatus::complete, 0);
             f.queue.advance(10);
         }},
        {"back on air",
         [](AppModel& m, ScreenCaptureSource& s) {
             // Parked directly, so that going on air has to open a new stream.
             s.park();
             m.switcher().addLayer(LayerState(s.id()));
         }},
    };
    auto& screen = addDisplay();
    const auto mainThread = std::this_thread::get_id();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The grab is stuck until the trigger has returned.
        std::promise<void> unstick;
        auto stuck = unstick.get_future().share();
        // Begins as true so that a start that does not happen fails the check too.
        std::atomic<bool> onMainThread{true};
        f.screens.onStartCapture = [&, stuck] {
            onMainThread = std::this_thread::get_id() == mainThread;
            // The wait is bounded: a start on the main thread would return after 5 s and fail the
            // 2 s limit instead of hanging the test.
            stuck.wait_for(std::chrono::seconds(5));
        };
        const auto before = streams();
        const auto asked = std::chrono::steady_clock::now();
        c.trigger(*f.model, screen);
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
        unstick.set_value();
        EXPECT_EQ(streamsOnceStarted(), before + 1);
        EXPECT_FALSE(onMainThread);
        EXPECT_TRUE(screen.isRunning());
        // The hook refers to locals of this loop pass, so it is cleared before they go.
        f.screens.onStartCapture = nullptr;
    }
}

TEST_F(ModelScreenCapture, AManualRestartProtectsAnOffAirCaptureForThirtySeconds) {
    auto& screen = addDisplay();
    f.model->library().restartSource(screen.id());
    EXPECT_EQ(streamsOnceStarted(), 2u);
    // Five passes bring the capture to 25 s off air, well past the usual parking age, yet inside
    // the protection that the restart gave it.
    for (int pass = 0; pass < 5; ++pass) {
        f.wall.advance(5);
        f.queue.advance(5);
    }
    EXPECT_TRUE(screen.isRunning());
    // 25 + 15 = 40 s since the restart, so the protection has run out.
    f.wall.advance(15);
    f.queue.advance(15);
    EXPECT_FALSE(screen.isRunning());  // parked: its stream stopped
    // Back on air it restarts.
    f.model->switcher().addLayer(LayerState(screen.id()));
    EXPECT_EQ(streamsOnceStarted(), 3u);
    EXPECT_TRUE(screen.isRunning());
}

TEST_F(ModelScreenCapture, QualitiesReconfigureWithoutARestart) {
    auto& screen = addDisplay();
    f.model->settings().setCaptureQuality(CaptureQuality::hd720, screen.id());
    EXPECT_EQ(screen.quality(), CaptureQuality::hd720);
    // The count stays at one because the running stream is reconfigured in place.
    EXPECT_EQ(streams(), 1u);
    EXPECT_TRUE(
        test::waitUntil([&] { return !f.screens.lastStream()->configurationUpdates.empty(); }));
}

TEST_F(ModelSources, CamerasAreAddedOnceWithTheirStoredQuality) {
    // Stored under the source id, not the device id, and before build() so that the new camera
    // finds it.
    f.settings.setJson("Quillmarrow.captureQualities", Json{{"camera:usb-1", "uhd4k"}});
    f.cameras.addCamera("usb-1", "Desk Camera", {});
    auto& model = build();
    const VideoDeviceInfo device{"usb-1", "Desk Camera", "/dev/video0"};
    EXPECT_EQ(model.library().addCameraSource(device), "camera:usb-1");
    EXPECT_EQ(model.library().addCameraSource(device), "camera:usb-1");
    settleStarts();
    EXPECT_EQ(model.library().sources().size(), 1u);
    ASSERT_EQ(model.sourcesStore().saved().size(), 1u);
    EXPECT_EQ(model.sourcesStore().saved()[0].cameraUniqueID, "usb-1");
    auto* camera = dynamic_cast<CameraSource*>(model.library().sources()[0].get());
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->quality(), CaptureQuality::uhd4k);
    model.settings().setCaptureQuality(CaptureQuality::hd720, "camera:usb-1");
    EXPECT_EQ(camera->quality(), CaptureQuality::hd720);
}

TEST_F(ModelSources, AWindowAddedAgainKeepsItsFirstRecord) {
    auto& model = build();
    CaptureWindow window;
    window.windowID = 7;
    window.title = "Slides";
    window.width = window.height = 400;
    window.owningApplication = CaptureApplication{"impress", "Impress", 42};
    const auto id = model.library().addScreenCaptureSource(WindowCaptureTarget{window});
    // The window ID is unchanged, so this is the same source even with a new title and owner, and
    // the record keeps the first values.
    window.title = "Slides — edited";
    window.owningApplication->bundleIdentifier = "other";
    EXPECT_EQ(model.library().addScreenCaptureSource(WindowCaptureTarget{window}), id);
    settleStarts();
    EXPECT_EQ(model.library().sources().size(), 1u);
    ASSERT_EQ(model.sourcesStore().saved().size(), 1u);
    EXPECT_EQ(model.sourcesStore().saved()[0].kind, SavedSource::Kind::window);
    EXPECT_EQ(model.sourcesStore().saved()[0].windowTitle, "Slides");
    EXPECT_EQ(model.sourcesStore().saved()[0].windowOwnerBundleID, "impress");
}

TEST_F(ModelSources, RemovingAnNDISourceTakesItsChannelAndACameraLeavesTheMixerAlone) {
    test::TestNdiNetwork network;
    f.ports.ndi = &network.manager;
    f.cameras.addCamera("usb-1", "Desk Camera", {});
    auto& model = build();
    const auto ndiID = model.ndi().addNDISource("HOST (Cam)");
    ASSERT_TRUE(ndiID);
    const auto cameraID = model.library().addCameraSource({"usb-1", "Desk Camera", "/dev/video0"});
    settleStarts();
    // Counted with both sources in place: removing the camera leaves the number, removing the NDI
    // source lowers it by one.
    const auto channels = model.audioMixer().channels().size();
    ASSERT_TRUE(model.audioMixer().channel("ndiaudio:HOST (Cam)"));

    model.library().removeSource(model.library().sourceWithID(cameraID));
    EXPECT_EQ(model.audioMixer().channels().size(), channels);
    model.library().removeSource(model.library().sourceWithID(*ndiID));
    EXPECT_FALSE(model.audioMixer().channel("ndiaudio:HOST (Cam)"));
    EXPECT_EQ(model.audioMixer().channels().size(), channels - 1);
    EXPECT_TRUE(model.library().sources().empty());
    EXPECT_TRUE(model.sourcesStore().saved().empty());
    f.model.reset();  // before the network it uses
}

TEST_F(ModelSources, TheBlackStillIsAddedOnceAndBecomesTheMuteSourceOnlyWhenNoneIsSet) {
    auto& model = build();
    model.library().addBlackStill();
    model.library().addBlackStill();
    settleStarts();
    EXPECT_EQ(model.library().sources().size(), 1u);
    EXPECT_EQ(model.layouts().muteSourceID(), "still:black");
    EXPECT_EQ(model.library().displayNameForSource("still:black"), "Black");
    EXPECT_FALSE(model.library().isSourceParked("still:black"));
}

TEST_F(ModelSources, UsesAreListedWithTheProgramLast) {
    auto& model = build();
    CustomTransition sweep, wipe, other;
    sweep.name = "Sweep";
    wipe.name = "Wipe";
    sweep.tracks.push_back(TransitionTrack{});
    sweep.tracks.back().sourceID = "camera:a";
    wipe.tracks = sweep.tracks;
    // The middle one has no tracks, so it uses no source and must be missing from the list.
    model.transitionStore().setTransitions({sweep, other, wipe});
    MixerScene both;
    both.layers.push_back(LayerState("camera:a"));
    // A scene with the source on both canvases is listed once; one that has it only in the
    // vertical layers gets the 9:16 suffix.
    both.verticalLayers = both.layers;
    MixerScene tall;
    tall.verticalLayers = both.layers;
    model.layoutStore().add(both, "Both");
    model.layoutStore().add(tall, "Tall");
    for (const auto& [name, sourceID] : std::vector<std::pair<std::string, std::string>>{
             {"Lower third", "camera:a"}, {"Logo", "still:logo"}, {"Overlay only", ""}}) {
        FireGraphic cue;
        cue.name = name;
        // An empty string leaves the cue without a source at all, rather than with an empty id.
        if (!sourceID.empty()) cue.sourceID = sourceID;
        model.fireStore().upsert(cue);
    }
    // With studio mode off an added layer goes straight to program; with it on, further down, it
    // stays in preview and does not count as a use.
    model.switcher().setStudioMode(false);
    model.switcher().addLayer(LayerState("camera:a"));
    EXPECT_EQ(model.library().usesOfSource("camera:a"),
              (std::vector<std::string>{"Transition “Sweep”", "Transition “Wipe”",
                                        "Deck cue “Lower third”", "Scene “Both”",
                                        "Scene “Tall” (9:16)", "ON AIR — the current Program"}));
    EXPECT_EQ(model.library().usesOfSource("still:logo"),
              std::vector<std::string>{"Deck cue “Logo”"});
    model.switcher().setStudioMode(true);
    model.switcher().addLayer(LayerState("camera:preview-only"));
    EXPECT_TRUE(model.library().usesOfSource("camera:preview-only").empty());
}

TEST_F(ModelSources, RemovalStopsTheSourceAndTakesEveryCopyOut) {
    auto& model = build();
    auto first = std::make_shared<ScriptedSource>("still:x");
    // Two sources can be registered under one id; removal goes by id, so taking out the first also
    // takes out this one.
    auto second = std::make_shared<ScriptedSource>("still:x");
    auto kept = std::make_shared<ScriptedSource>("still:y");
    for (const auto& source : {first, second, kept}) model.library().registerSource(source);
    settleStarts();
    SavedSource saved;
    saved.id = "still:x";
    model.sourcesStore().upsert(saved);
    // The second of one id is not started while the first starts; the compositor holds it.
    ASSERT_TRUE(second->start());
    ASSERT_TRUE(model.engine().latestFrame("still:x"));

    model.library().removeSource(first);
    EXPECT_EQ(first->stops, 1);
    // The frame came from the second source, yet it goes as well, since frames are looked up by
    // id.
    EXPECT_FALSE(model.engine().latestFrame("still:x"));
    ASSERT_EQ(model.library().sources().size(), 1u);
    EXPECT_EQ(model.library().sources()[0]->id(), "still:y");
    EXPECT_TRUE(model.sourcesStore().saved().empty());
}

TEST_F(ModelSources, TheDeleteKeyRemovesTheSelectedPreviewLayerOfTheEditedCanvas) {
    auto& model = build();
    // Adding a layer also selects it, which is why no selection is made here.
    auto select = [](SwitcherEngine& switcher) {
        switcher.addLayer(LayerState("camera:a"));
        return switcher.previewScene().layers.back().id;
    };
    struct Case {
        const char* name;
        DeleteKeyPress press;
        EditCanvas canvas;
        SwitcherEngine* target;
        bool consumed;
    };
    // The second field is set while a text field is being edited, and then the key is passed on.
    // The Studio row edits the vertical canvas but removes from the studio switcher, so the window
    // takes precedence over the canvas.
    const std::vector<Case> cases = {
        {"main window",
         {DeleteKeyPress::kDelete, false, "Quillmarrow", true},
         EditCanvas::horizontal,
         &model.switcher(),
         true},
        {"forward delete on the vertical canvas",
         {DeleteKeyPress::kForwardDelete, false, "Quillmarrow", true},
         EditCanvas::vertical,
         &model.verticalSwitcher(),
         true},
        {"studio window",
         {DeleteKeyPress::kDelete, false, "Studio", false},
         EditCanvas::vertical,
         &model.studioSwitcher(),
         true},
        {"text field",
         {DeleteKeyPress::kDelete, true, "Quillmarrow", true},
         EditCanvas::horizontal,
         &model.switcher(),
         false},
        {"another window",
         {DeleteKeyPress::kDelete, false, "Settings", false},
         EditCanvas::horizontal,
         &model.switcher(),
         false},
        {"another key",
         {7, false, "Quillmarrow", true},
         EditCanvas::horizontal,
         &model.switcher(),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.settings().setEditCanvas(c.canvas);
        const auto layer = select(*c.target);
        // Layers left by earlier rows remain in the shared switchers, so the check compares with a
        // count taken after the add.
        const auto before = c.target->previewScene().layers.size();
        EXPECT_EQ(model.handleDeleteKey(c.press), c.consumed);
        EXPECT_EQ(c.target->previewScene().layers.size(), c.consumed ? before - 1 : before);
        (void)layer;
    }

    // A selection that is only in the program passes the key on.
    model.settings().setEditCanvas(EditCanvas::horizontal);
    auto& main = model.switcher();
    main.setStudioMode(false);
    main.addLayer(LayerState("camera:b"));
    const auto onAir = main.previewScene().layers.back().id;
    main.setStudioMode(true);
    // Removed from preview with studio mode on, the layer stays in program; it is then selected by
    // id to make a selection the preview does not hold.
    main.removeLayer(onAir, true);
    main.setSelectedLayerID(onAir);
    EXPECT_FALSE(model.handleDeleteKey({DeleteKeyPress::kDelete, false, "Quillmarrow", true}));
}

}  // namespace
}  // namespace qm
