#include <gtest/gtest.h>

#include "AppModelFixture.h"
#include "WaitUntil.h"
#include "control/hotkeys/HotkeyManager.h"
#include "control/presenter/AnnotationSource.h"
#include "control/presenter/InkStore.h"
#include "control/presenter/PresenterEngine.h"
#include "scene/BaseSource.h"
#include "sources/ScreenCaptureSource.h"
#include "switcher/SwitcherEngine.h"

namespace qm {
namespace {

using test::AppModelFixture;
using Mode = PresenterEngine::Mode;

// A shared screen or window that is running with one frame of the given size.
class SharedScreen final : public BaseSource {
  public:
    SharedScreen(std::string id, SourceKind kind, int width = 64, int height = 36)
        : BaseSource(id, "Screen " + id, kind), width_(width), height_(height) {}
    tl::expected<void, SourceError> start() override {
        setRunning(true);
        publish({PixelBuffer::create(width_, height_), 0});
        return {};
    }
    void stop() override { setRunning(false); }

  private:
    int width_, height_;
};

LayerState layer(std::string sourceID, double size, bool hidden = false) {
    LayerState l(std::move(sourceID));
    l.size = {size, size};
    l.hidden = hidden;
    return l;
}

class PresenterControl : public testing::Test {
  protected:
    ~PresenterControl() override { ScreenCaptureSource::setExcludedWindowIDs({}); }

    AppModel& build() {
        auto& model = f.build();
        // Started by now: frames come from the start queue.
        for (const char* id : {"display:2", "display:", "window:7", "display:3"}) {
            const auto kind = std::string_view(id).starts_with("window") ? SourceKind::window
                                                                         : SourceKind::display;
            model.library().registerSource(std::make_shared<SharedScreen>(id, kind, 3840, 2160));
        }
        EXPECT_TRUE(test::waitUntil([&] {
            f.queue.runDue();
            return model.library().startingIDs().empty();
        }));
        return model;
    }
    void program(std::vector<LayerState> layers) {
        MixerScene scene;
        scene.layers = std::move(layers);
        f.model->switcher().setScene(scene, false);
    }
    void drawStroke() {
        auto& ink = *f.model->presenting().presenterInk().store();
        InkStroke stroke;
        stroke.points = {{0.1, 0.1, 1}, {0.2, 0.2, 1}};
        ink.beginStroke(stroke);
        ink.commitDraft(f.clock.now());
    }
    PresenterEngine& presenter() { return f.model->presenting().presenter(); }
    InkStore& ink() { return *f.model->presenting().presenterInk().store(); }

    AppModelFixture f;
};

TEST_F(PresenterControl, TogglingShowsTheToolsAndTogglingAgainResetsEverything) {
    auto& model = build();
    program({layer("display:2", 1)});
    model.presenting().togglePresenterBar();
    EXPECT_TRUE(presenter().barVisible());
    EXPECT_TRUE(f.bar->visible);
    EXPECT_EQ(presenter().targetSourceID(), "display:2");
    EXPECT_EQ(presenter().targetDisplayID(), 2u);
    EXPECT_TRUE(f.overlay->visible);
    EXPECT_EQ(f.overlay->display, 2u);
    EXPECT_FALSE(f.overlay->interactive);
    EXPECT_EQ(ScreenCaptureSource::excludedWindowIDs(), (std::set<std::uint32_t>{101, 202}));

    model.presenting().setPresenterMode(Mode::pen);
    EXPECT_TRUE(f.overlay->interactive);
    presenter().zoom(Point{0.25, 0.25}, 1.0);
    drawStroke();
    ASSERT_TRUE(presenter().isZoomed());

    model.presenting().togglePresenterBar();
    const auto zoom = presenter().zoomState();
    EXPECT_EQ(zoom.targetFactor, 1.0);
    EXPECT_EQ(zoom.targetCenter, (Point{0.5, 0.5}));
    EXPECT_FALSE(ink().hasInk());
    EXPECT_EQ(presenter().mode(), Mode::idle);
    EXPECT_FALSE(presenter().barVisible());
    EXPECT_FALSE(f.bar->visible);
    EXPECT_FALSE(f.overlay->visible);
    EXPECT_FALSE(f.overlay->interactive);
    EXPECT_FALSE(presenter().targetSourceID());
    EXPECT_TRUE(ScreenCaptureSource::excludedWindowIDs().empty());
}

TEST_F(PresenterControl, ClosingTheBarLeavesEverythingOffAndTheNextToggleShowsIt) {
    auto& model = build();
    program({layer("display:2", 1)});
    model.presenting().togglePresenterBar();
    model.presenting().setPresenterMode(Mode::laser);
    f.bar->close();
    EXPECT_FALSE(presenter().barVisible());
    EXPECT_FALSE(f.overlay->visible);
    EXPECT_EQ(presenter().mode(), Mode::idle);
    EXPECT_FALSE(presenter().targetSourceID());

    model.presenting().togglePresenterBar();
    EXPECT_TRUE(presenter().barVisible());
    EXPECT_EQ(f.bar->shows, 2);
}

TEST_F(PresenterControl, EndingTheSpotlightRemovesItEndingThePenKeepsTheInk) {
    auto& model = build();
    program({layer("display:2", 1)});
    model.presenting().togglePresenterBar();
    model.presenting().setPresenterMode(Mode::spotlight);
    ink().setSpotlight(InkSpotlight{});
    model.presenting().endPresenterTool();
    EXPECT_FALSE(ink().spotlight());
    EXPECT_FALSE(f.overlay->interactive);

    model.presenting().setPresenterMode(Mode::pen);
    drawStroke();
    model.presenting().setPresenterMode(Mode::pen);  // the same tool again ends it
    EXPECT_EQ(presenter().mode(), Mode::idle);
    EXPECT_TRUE(ink().hasInk());
}

TEST_F(PresenterControl, TheTargetIsTheLargestVisibleSharedScreenOfProgram) {
    auto& model = build();
    struct Case {
        const char* name;
        std::vector<LayerState> layers;
        std::optional<std::string> target;
        std::optional<std::uint32_t> display;
    };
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
        f.overlay->visible = true;
        program(c.layers);
        model.presenting().refreshPresenterTarget();
        EXPECT_EQ(presenter().targetSourceID(), c.target);
        EXPECT_EQ(presenter().targetDisplayID(), c.display);
        EXPECT_EQ(f.overlay->visible, bool(c.target));
    }
    // The ink is sized after the target's frame.
    EXPECT_EQ(model.presenting().presenterInk().bufferSize(),
              (AnnotationSource::BufferSize{2880, 1620}));
}

TEST_F(PresenterControl, WithoutADisplayNumberToolsDoNothingAndZoomJumpsToDouble) {
    auto& model = build();
    program({layer("window:7", 1)});
    model.presenting().togglePresenterBar();
    model.presenting().setPresenterMode(Mode::pen);
    EXPECT_EQ(presenter().mode(), Mode::idle);
    EXPECT_FALSE(f.overlay->everShown);
    EXPECT_EQ(ScreenCaptureSource::excludedWindowIDs(), (std::set<std::uint32_t>{101}));

    model.presenting().togglePresenterZoom();
    EXPECT_EQ(presenter().zoomState().targetFactor, 2.0);
    EXPECT_EQ(presenter().mode(), Mode::idle);
    presenter().zoom(std::nullopt, 0.5);
    const double zoomed = presenter().zoomState().targetFactor;
    model.presenting().togglePresenterZoom();  // already zoomed: nothing
    EXPECT_EQ(presenter().zoomState().targetFactor, zoomed);

    // A display share afterwards: the overlay's window joins the exclusions.
    program({layer("display:2", 1)});
    model.presenting().setPresenterMode(Mode::arrow);
    EXPECT_EQ(presenter().mode(), Mode::arrow);
    EXPECT_EQ(ScreenCaptureSource::excludedWindowIDs(), (std::set<std::uint32_t>{101, 202}));
}

TEST_F(PresenterControl, InteractiveZoomAndItsResetKeepOrDropTheZoom) {
    auto& model = build();
    program({layer("display:2", 1)});
    model.presenting().togglePresenterBar();
    model.presenting().togglePresenterZoom();
    EXPECT_EQ(presenter().mode(), Mode::zoomInteract);
    EXPECT_TRUE(f.overlay->interactive);
    presenter().zoom(Point{0.3, 0.3}, 1.0);
    model.presenting().togglePresenterZoom();
    EXPECT_EQ(presenter().mode(), Mode::idle);
    EXPECT_TRUE(presenter().isZoomed());  // the zoom stays

    model.presenting().setPresenterMode(Mode::rect);
    model.presenting().resetPresenterZoom();
    EXPECT_FALSE(presenter().isZoomed());
    EXPECT_EQ(presenter().mode(), Mode::idle);
    EXPECT_FALSE(f.overlay->interactive);
}

TEST_F(PresenterControl, ThePointerPansAZoomedViewOnlyWhenFollowingCanAct) {
    auto& model = build();
    f.pointer->frames[2] = Rect{{1920, 0}, {1920, 1080}};
    program({layer("display:2", 1)});
    model.presenting().togglePresenterBar();
    auto centreAfter = [&](Point pointer) {
        f.pointer->moveTo(pointer);
        return presenter().zoomState().targetCenter;
    };
    const Point start = presenter().zoomState().targetCenter;
    EXPECT_EQ(centreAfter({2500, 300}), start) << "factor 1";

    presenter().zoom(Point{0.5, 0.5}, 1.0);
    const Point zoomedStart = presenter().zoomState().targetCenter;
    EXPECT_EQ(centreAfter({100, 100}), zoomedStart) << "on another screen";
    model.presenting().setPresenterMode(Mode::pen);
    EXPECT_EQ(centreAfter({3800, 1000}), zoomedStart) << "a tool is active";
    model.presenting().setPresenterMode(Mode::pen);
    f.settings.setBool(PresenterEngine::kFollowKey, false);
    EXPECT_EQ(centreAfter({3800, 1000}), zoomedStart) << "follow off";
    f.settings.setBool(PresenterEngine::kFollowKey, true);

    // Near the bottom-right corner of the display: the centre moves right and down.
    const Point followed = centreAfter({3800, 1000});
    EXPECT_GT(followed.x, zoomedStart.x);
    EXPECT_GT(followed.y, zoomedStart.y);
}

TEST_F(PresenterControl, InkFadeIsStoredInMinutesAndAppliedInSeconds) {
    auto& model = build();
    model.presenting().setPresenterInkFadeMinutes(5);
    EXPECT_EQ(f.settings.intValue("Quillmarrow.presenterInkFade"), 5);
    EXPECT_EQ(ink().fadeAfter(), 300.0);
    model.presenting().setPresenterInkFadeMinutes(0);
    EXPECT_EQ(ink().fadeAfter(), 0.0);
}

TEST_F(PresenterControl, TheFixedHotKeysToggleMiniModeAndThePresenter) {
    auto& model = build();
    program({layer("display:2", 1)});
    ASSERT_TRUE(f.keys.press);
    f.keys.press({35, 6400});
    f.queue.runDue();
    EXPECT_TRUE(presenter().barVisible());
    f.keys.press({46, 6400});
    f.queue.runDue();
    EXPECT_TRUE(model.presenting().miniMode());
    model.presenting().toggleMiniMode();
    EXPECT_FALSE(f.mini->active);
}

TEST_F(PresenterControl, CallbacksAfterTheModelIsGoneDoNothing) {
    build();
    program({layer("display:2", 1)});
    f.model->presenting().togglePresenterBar();
    f.model->presenting().setPresenterMode(Mode::pen);
    ASSERT_TRUE(f.overlay->visible && f.overlay->interactive);
    f.overlay->onExitInteractive();  // queued for the main queue
    f.keys.press({35, 6400});        // likewise
    f.keys.press({46, 6400});
    f.model.reset();
    f.queue.runDue();
    f.bar->close();
    f.pointer->moveTo({10, 10});
    // Any of these reaching the presenter would hide the overlay or leave pen mode.
    EXPECT_TRUE(f.overlay->visible);
    EXPECT_TRUE(f.overlay->interactive);
    EXPECT_EQ(f.bar->shows, 1);
    EXPECT_FALSE(f.mini->active);
}

}  // namespace
}  // namespace qm
