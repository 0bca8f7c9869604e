/*
 * Tests presenter mode by driving one PresenterController against a real compositor, switcher,
 * settings and ink store, with fakes for the windows and the pointer. A test builds the
 * controller, puts layers on program, then calls the controller's toggles or plays a fake's part,
 * and reads the outcome from the engine, the ink store and the fakes. Program must be set before
 * the bar is toggled for a target to be found. The list of excluded window IDs is static in
 * ScreenCaptureSource, so it is shared between tests.
 */
#include <gtest/gtest.h>

#include "AppTestDoubles.h"
#include "LockedManualMainQueue.h"
#include "PresentedScreens.h"
#include "TempDir.h"
#include "app/PresenterController.h"
#include "base/HostClock.h"
#include "base/Settings.h"
#include "control/presenter/AnnotationSource.h"
#include "control/presenter/InkStore.h"
#include "platform/gpu/GpuContext.h"
#include "render/CompositorEngine.h"
#include "render/FrameClock.h"
#include "scene/BaseSource.h"
#include "sources/ScreenCaptureSource.h"
#include "switcher/SwitcherEngine.h"

namespace qm {
namespace {

using Mode = PresenterEngine::Mode;
using test::layer;
using test::SharedScreen;

// Presenter mode over a compositor, a main switcher, the shared screens of the show and fakes of
// the windows and the pointer.
class PresenterModeTest : public testing::Test {
  protected:
    // The exclusions are static and outlive the fixture; left filled, they would leak into the
    // next test that checks them.
    ~PresenterModeTest() override { ScreenCaptureSource::setExcludedWindowIDs({}); }

    // Creates the shared screens and the controller, then wires it. It is a separate call rather
    // than part of SetUp, so the accessors below are usable only after a test has called it.
    PresenterController& build() {
        // "display:" has no number on purpose: it can be a target by its ID, yet it gives no
        // display ID.
        for (const char* id : {"display:2", "display:", "window:7", "display:3"}) {
            const auto kind = std::string_view(id).starts_with("window") ? SourceKind::window
                                                                         : SourceKind::display;
            // 4K frames replace the 64 by 36 default, because the ink buffer is sized after the
            // frame: the target test expects 2880 by 1620, three quarters of each side.
            auto screen = std::make_shared<SharedScreen>(id, kind, 3840, 2160);
            EXPECT_TRUE(screen->start());
            sources.push_back(std::move(screen));
        }
        presenting = std::make_unique<PresenterController>(
            PresenterController::Windows{bar, overlay, mini, pointer},
            PresenterController::Show{
                engine, switcher,
                [this]() -> const PresenterController::SourceList& { return sources; },
                [this](const std::string& id) -> std::shared_ptr<BaseSource> {
                    for (const auto& source : sources)
                        if (source->id() == id) return source;
                    // Reached for a layer whose source is not in the list, such as "display:9" in
                    // the target test.
                    return nullptr;
                },
                [this](const std::string& line) { log.push_back(line); }},
            PresenterController::InkFade{[this] { return inkFadeMinutes; },
                                         [this](int minutes) { inkFadeMinutes = minutes; }},
            settings, clock, queue);
        presenting->wire();
        return *presenting;
    }
    void program(std::vector<LayerState> layers) {
        MixerScene scene;
        scene.layers = std::move(layers);
        switcher.setScene(scene, false);
    }
    // Adds one finished stroke straight to the store, bypassing the overlay. Committing turns the
    // draft into ink, stamped with the manual clock's time.
    void drawStroke() {
        InkStroke stroke;
        stroke.points = {{0.1, 0.1, 1}, {0.2, 0.2, 1}};
        ink().beginStroke(stroke);
        ink().commitDraft(clock.now());
    }
    // Dereferences a pointer that is null until build() has run; the same holds for ink().
    PresenterEngine& presenter() { return presenting->presenter(); }
    InkStore& ink() { return *presenting->presenterInk().store(); }

    test::ScopedDataDir data;
    // Members are initialised in declaration order, so the clock has to stay above the queue,
    // engine and switcher that take it, just as the data folder stays above the settings.
    ManualHostClock clock{1000};
    test::LockedManualMainQueue queue{clock};
    Settings settings{data.path() / "preferences.json"};
    CompositorEngine engine{GpuContext::shared(), clock, std::make_unique<ManualFrameClock>()};
    SwitcherEngine switcher{SwitcherEngine::Role::main, clock, queue};
    std::vector<std::shared_ptr<BaseSource>> sources;
    std::shared_ptr<test::FakePresenterBar> bar = std::make_shared<test::FakePresenterBar>();
    std::shared_ptr<test::FakePresenterOverlay> overlay =
        std::make_shared<test::FakePresenterOverlay>();
    std::shared_ptr<test::FakeMiniMode> mini = std::make_shared<test::FakeMiniMode>();
    std::shared_ptr<test::FakePointer> pointer = std::make_shared<test::FakePointer>();
    int inkFadeMinutes = 0;
    std::vector<std::string> log;
    // Declared last so that it is destroyed first: its callbacks capture the fixture and use the
    // sources, the log and the fade minutes.
    std::unique_ptr<PresenterController> presenting;
};

TEST_F(PresenterModeTest, TogglingShowsTheToolsAndTogglingAgainResetsEverything) {
    auto& presenting = build();
    program({layer("display:2", 1)});
    presenting.togglePresenterBar();
    EXPECT_TRUE(presenter().barVisible());
    EXPECT_TRUE(bar->visible);
    EXPECT_EQ(presenter().targetSourceID(), "display:2");
    EXPECT_EQ(presenter().targetDisplayID(), 2u);
    EXPECT_TRUE(overlay->visible);
    EXPECT_EQ(overlay->display, 2u);
    EXPECT_FALSE(overlay->interactive);
    // 101 is excluded while only the bar is up, as the window share test shows; 202 belongs to the
    // overlay.
    EXPECT_EQ(ScreenCaptureSource::excludedWindowIDs(), (std::set<std::uint32_t>{101, 202}));

    presenting.setPresenterMode(Mode::pen);
    EXPECT_TRUE(overlay->interactive);
    presenter().zoom(Point{0.25, 0.25}, 1.0);
    drawStroke();
    // Without a real zoom here, the reset checks after the second toggle would pass without
    // proving anything.
    ASSERT_TRUE(presenter().isZoomed());

    presenting.togglePresenterBar();
    const auto zoom = presenter().zoomState();
    EXPECT_EQ(zoom.targetFactor, 1.0);
    EXPECT_EQ(zoom.targetCenter, (Point{0.5, 0.5}));
    EXPECT_FALSE(ink().hasInk());
    EXPECT_EQ(presenter().mode(), Mode::idle);
    EXPECT_FALSE(presenter().barVisible());
    EXPECT_FALSE(bar->visible);
    EXPECT_FALSE(overlay->visible);
    EXPECT_FALSE(overlay->interactive);
    EXPECT_FALSE(presenter().targetSourceID());
    EXPECT_TRUE(ScreenCaptureSource::excludedWindowIDs().empty());
}

TEST_F(PresenterModeTest, ClosingTheBarLeavesEverythingOffAndTheNextToggleShowsIt) {
    auto& presenting = build();
    program({layer("display:2", 1)});
    presenting.togglePresenterBar();
    presenting.setPresenterMode(Mode::laser);
    // The close comes from the window and not from the controller. The engine's own state has to
    // follow it, or the next toggle would hide the bar instead of showing it a second time.
    bar->close();
    EXPECT_FALSE(presenter().barVisible());
    EXPECT_FALSE(overlay->visible);
    EXPECT_EQ(presenter().mode(), Mode::idle);
    EXPECT_FALSE(presenter().targetSourceID());

    presenting.togglePresenterBar();
    EXPECT_TRUE(presenter().barVisible());
    EXPECT_EQ(bar->shows, 2);
}

TEST_F(PresenterModeTest, EndingTheSpotlightRemovesItEndingThePenKeepsTheInk) {
    auto& presenting = build();
    program({layer("display:2", 1)});
    presenting.togglePresenterBar();
    presenting.setPresenterMode(Mode::spotlight);
    // The spotlight is set directly in the store, so the check below shows that ending the tool
    // clears it and not merely the mode.
    ink().setSpotlight(InkSpotlight{});
    presenting.endPresenterTool();
    EXPECT_FALSE(ink().spotlight());
    EXPECT_FALSE(overlay->interactive);

    presenting.setPresenterMode(Mode::pen);
    drawStroke();
    presenting.setPresenterMode(Mode::pen);  // the same tool again ends it
    EXPECT_EQ(presenter().mode(), Mode::idle);
    EXPECT_TRUE(ink().hasInk());
}

TEST_F(PresenterModeTest, TheTargetIsTheLargestVisibleSharedScreenOfProgram) {
    auto& presenting = build();
    struct Case {
        const char* name;
        std::vector<LayerState> layers;
        std::optional<std::string> target;
        std::optional<std::uint32_t> display;
    };
    // Layers are square, so 0.6 covers 0.36 of the canvas against 0.25 for 0.5, and the window
    // wins although it comes last. A window or a display without a number is still a target, but
    // its display ID is empty.
    const std::vector<Case> cases = {
        {"only share hidden", {layer("display:2", 1, true)}, {}, {}},
        {"equal sizes: the earlier",
         {layer("display:3", 0.5), layer("display:2", 0.5)},
         "display:3",
         3u},
        {"a larger window wins",
         {layer("display:3", 0.5), layer("display:2", 0.5), layer("window:7", 0.6)},
         "window:7",
         {}},
        {"an unknown source is ignored",
         {layer("display:9", 1), layer("display:2", 0.2)},
         "display:2",
         2u},
        {"a display id without a number", {layer("display:", 1)}, "display:", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set by hand since the bar is never toggled here. The refresh must hide the overlay when
        // there is no target, and must leave it visible for a target even if that has no display
        // ID.
        overlay->visible = true;
        program(c.layers);
        presenting.refreshPresenterTarget();
        EXPECT_EQ(presenter().targetSourceID(), c.target);
        EXPECT_EQ(presenter().targetDisplayID(), c.display);
        EXPECT_EQ(overlay->visible, bool(c.target));
    }
    // The ink is sized after the target's frame.
    EXPECT_EQ(presenting.presenterInk().bufferSize(), (AnnotationSource::BufferSize{2880, 1620}));
}

TEST_F(PresenterModeTest, WithoutADisplayNumberToolsDoNothingAndZoomJumpsToDouble) {
    auto& presenting = build();
    program({layer("window:7", 1)});
    presenting.togglePresenterBar();
    presenting.setPresenterMode(Mode::pen);
    EXPECT_EQ(presenter().mode(), Mode::idle);
    EXPECT_FALSE(overlay->everShown);
    EXPECT_EQ(ScreenCaptureSource::excludedWindowIDs(), (std::set<std::uint32_t>{101}));

    // With no display to put the overlay on, there is no interactive zoom: the factor goes
    // straight to 2 and the mode stays idle.
    presenting.togglePresenterZoom();
    EXPECT_EQ(presenter().zoomState().targetFactor, 2.0);
    EXPECT_EQ(presenter().mode(), Mode::idle);
    presenter().zoom(std::nullopt, 0.5);
    // Read back rather than assumed, so the check holds whatever factor the 0.5 step leads to.
    const double zoomed = presenter().zoomState().targetFactor;
    presenting.togglePresenterZoom();  // already zoomed: nothing
    EXPECT_EQ(presenter().zoomState().targetFactor, zoomed);

    // A display share afterwards: the overlay's window joins the exclusions.
    program({layer("display:2", 1)});
    // No explicit refresh comes between the new program and this call, yet the tool must find the
    // display share.
    presenting.setPresenterMode(Mode::arrow);
    EXPECT_EQ(presenter().mode(), Mode::arrow);
    EXPECT_EQ(ScreenCaptureSource::excludedWindowIDs(), (std::set<std::uint32_t>{101, 202}));
}

TEST_F(PresenterModeTest, InteractiveZoomAndItsResetKeepOrDropTheZoom) {
    auto& presenting = build();
    program({layer("display:2", 1)});
    presenting.togglePresenterBar();
    presenting.togglePresenterZoom();
    EXPECT_EQ(presenter().mode(), Mode::zoomInteract);
    EXPECT_TRUE(overlay->interactive);
    presenter().zoom(Point{0.3, 0.3}, 1.0);
    // Toggling again ends only the interaction; dropping the zoom takes the reset below, which
    // also ends an active tool.
    presenting.togglePresenterZoom();
    EXPECT_EQ(presenter().mode(), Mode::idle);
    EXPECT_TRUE(presenter().isZoomed());  // the zoom stays

    presenting.setPresenterMode(Mode::rect);
    presenting.resetPresenterZoom();
    EXPECT_FALSE(presenter().isZoomed());
    EXPECT_EQ(presenter().mode(), Mode::idle);
    EXPECT_FALSE(overlay->interactive);
}

TEST_F(PresenterModeTest, ThePointerPansAZoomedViewOnlyWhenFollowingCanAct) {
    auto& presenting = build();
    // Display 2 lies to the right of another screen, covering x from 1920 to 3840 and y from 0 to
    // 1080. So (100, 100) is outside it, while (3800, 1000) is about 0.98 across and 0.93 down.
    pointer->frames[2] = Rect{{1920, 0}, {1920, 1080}};
    program({layer("display:2", 1)});
    presenting.togglePresenterBar();
    // Moves the fake pointer and reads the target centre at once, without advancing the clock, so
    // no animation has to finish first.
    auto centreAfter = [&](Point position) {
        pointer->moveTo(position);
        return presenter().zoomState().targetCenter;
    };
    const Point start = presenter().zoomState().targetCenter;
    EXPECT_EQ(centreAfter({2500, 300}), start) << "factor 1";

    presenter().zoom(Point{0.5, 0.5}, 1.0);
    const Point zoomedStart = presenter().zoomState().targetCenter;
    EXPECT_EQ(centreAfter({100, 100}), zoomedStart) << "on another screen";
    presenting.setPresenterMode(Mode::pen);
    EXPECT_EQ(centreAfter({3800, 1000}), zoomedStart) << "a tool is active";
    presenting.setPresenterMode(Mode::pen);
    // The same position is used with the tool active, with following off and in the final move, so
    // only the changed condition can explain why the centre moves at the end.
    settings.setBool(PresenterEngine::kFollowKey, false);
    EXPECT_EQ(centreAfter({3800, 1000}), zoomedStart) << "follow off";
    settings.setBool(PresenterEngine::kFollowKey, true);

    // Near the bottom-right corner of the display: the centre moves right and down.
    const Point followed = centreAfter({3800, 1000});
    EXPECT_GT(followed.x, zoomedStart.x);
    EXPECT_GT(followed.y, zoomedStart.y);
}

}  // namespace
}  // namespace qm
