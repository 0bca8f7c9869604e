/*
 * Drives the presenter controls of a complete AppModel whose keys, windows, pointer and settings
 * are in the test's hands. Each test builds the model, triggers a setting, a hot key or an overlay
 * callback, and checks the engine, the ink store or the fake windows. Hot keys and overlay
 * callbacks only post work, so a test has to run the queue before their effect can be seen, and
 * one test destroys the model in between.
 */
#include <gtest/gtest.h>

#include "AppModelFixture.h"
#include "PresentedScreens.h"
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
using test::layer;
using test::SharedScreen;

class PresenterControl : public testing::Test {
  protected:
    // The excluded window list is static and outlives the model, so it is emptied here to keep one
    // test's IDs out of the next.
    ~PresenterControl() override { ScreenCaptureSource::setExcludedWindowIDs({}); }

    AppModel& build() {
        auto& model = f.build();
        // Started by now: frames come from the start queue.
        for (const char* id : {"display:2", "display:", "window:7", "display:3"}) {
            // The prefix alone decides the kind: window:7 is a window, while display: with no
            // number still counts as a display.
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
    PresenterEngine& presenter() { return f.model->presenting().presenter(); }
    InkStore& ink() { return *f.model->presenting().presenterInk().store(); }

    AppModelFixture f;
};

TEST_F(PresenterControl, InkFadeIsStoredInMinutesAndAppliedInSeconds) {
    auto& model = build();
    // 5 minutes reach the ink store as 5 × 60 = 300 seconds, and 0 stays 0.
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
    // The three callbacks above are still queued, so they run with the model already destroyed and
    // must have no effect.
    f.model.reset();
    f.queue.runDue();
    f.bar->close();
    f.pointer->moveTo({10, 10});
    // Any of these reaching the presenter would hide the overlay or leave pen mode.
    EXPECT_TRUE(f.overlay->visible);
    EXPECT_TRUE(f.overlay->interactive);
    // The one show is from togglePresenterBar() before the reset.
    EXPECT_EQ(f.bar->shows, 1);
    EXPECT_FALSE(f.mini->active);
}

}  // namespace
}  // namespace qm
