/*
 * Tests the controller that lays the presenter's panel over one display. The tests show, move or
 * hide the overlay through the controller and then read back the panel, its content view or its
 * native window. Display frames come from a fake capture backend and redraw timing from the
 * fixture's manual queue, so a test decides which displays exist and when time passes.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QWindow>

#include "../../sources/FakeScreenCaptureBackend.h"
#include "KitApplication.h"
#include "PresenterFixture.h"
#include "ui/panels/OverlayContentView.h"
#include "ui/panels/OverlayPanel.h"
#include "ui/panels/PresenterOverlayController.h"

namespace qm {
namespace {

class PresenterOverlayControllerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { test::kitApplication(); }
    PresenterOverlayControllerTest() {
        // Display 7 is 1280x720 at the origin and display 9 is 800x600 from x = 1280, so a move
        // between them changes both position and size.
        screens.content.displays = {{7, 0, 0, 1280, 720}, {9, 1280, 0, 800, 600}};
    }

    test::PresenterFixture p;
    test::FakeScreenCaptureBackend screens;
    // Built from the queue, clock and backend, so it must stay declared after them; it is then
    // also destroyed first.
    PresenterOverlayController overlay{captureDisplayFrames(screens), p.queue, p.clock};
};

TEST_F(PresenterOverlayControllerTest, AnUnknownDisplayHidesTheOverlayAndMakesNoPanel) {
    overlay.show(42, p.engine);
    EXPECT_EQ(overlay.panel(), nullptr);
    EXPECT_EQ(overlay.windowID(), 0u);

    overlay.show(7, p.engine);
    ASSERT_TRUE(overlay.panel());
    EXPECT_TRUE(overlay.panel()->isVisible());
    // Once the display list fails, even a display found a moment ago counts as unknown: the panel
    // is kept but hidden.
    screens.contentError = CaptureError{"gone"};
    overlay.show(7, p.engine);
    EXPECT_FALSE(overlay.panel()->isVisible());
    EXPECT_FALSE(overlay.isRedrawing());
}

TEST_F(PresenterOverlayControllerTest, ShowingOnAnotherDisplayMovesTheOnePanelToItsWholeFrame) {
    QSignalSpy shown(&overlay, &PresenterOverlayController::cameToFront);
    overlay.show(7, p.engine);
    auto* panel = overlay.panel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 1280, 720));
    EXPECT_NE(overlay.windowID(), 0u);
    overlay.show(9, p.engine);
    EXPECT_EQ(overlay.panel(), panel);
    EXPECT_EQ(panel->geometry(), QRect(1280, 0, 800, 600));
    // The content is placed in panel coordinates, so it starts at 0, 0 although the panel starts
    // at x = 1280.
    EXPECT_EQ(panel->content().geometry(), QRect(0, 0, 800, 600));
    EXPECT_EQ(shown.count(), 2);
}

TEST_F(PresenterOverlayControllerTest, ANewPanelStartsClickThroughAndInteractiveTakesInput) {
    overlay.setInteractive(true);  // no panel yet: nothing happens
    EXPECT_EQ(overlay.panel(), nullptr);
    overlay.show(7, p.engine);
    auto* window = overlay.panel()->windowHandle();
    EXPECT_TRUE(window->flags() & Qt::WindowTransparentForInput);
    EXPECT_FALSE(overlay.panel()->content().isInteractive());

    overlay.setInteractive(true);
    EXPECT_FALSE(window->flags() & Qt::WindowTransparentForInput);
    EXPECT_TRUE(overlay.panel()->content().isInteractive());
    EXPECT_EQ(overlay.panel()->content().cursor().shape(), Qt::CrossCursor);
    EXPECT_TRUE(overlay.panel()->content().hasMouseTracking());
    EXPECT_EQ(overlay.panel()->windowHandle(), window);  // the same native window

    // A later show keeps the interactive state; hide ends it.
    overlay.show(9, p.engine);
    EXPECT_TRUE(overlay.panel()->content().isInteractive());
    overlay.hide();
    EXPECT_TRUE(window->flags() & Qt::WindowTransparentForInput);
    EXPECT_FALSE(overlay.panel()->content().isInteractive());
    EXPECT_FALSE(overlay.panel()->isVisible());
}

TEST_F(PresenterOverlayControllerTest, ItRedrawsThirtyTimesASecondOnlyWhileShown) {
    overlay.show(7, p.engine);
    EXPECT_TRUE(overlay.isRedrawing());
    int paints = 0;
    struct PaintCounter : QObject {
        int& count;
        explicit PaintCounter(int& c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++count;
            return false;
        }
    } counter(paints);
    // The filter returns false, so the view still paints as usual while being counted.
    overlay.panel()->content().installEventFilter(&counter);
    for (int i = 0; i < 3; ++i) {
        p.queue.advance(PresenterOverlayController::kRedrawInterval);
        // Qt merges pending updates into one paint event, so events must run after every interval
        // for three ticks to give three paints. The window system may add paints of its own, hence
        // the lower bound.
        QCoreApplication::processEvents();
    }
    EXPECT_GE(paints, 3);
    overlay.hide();
    EXPECT_FALSE(overlay.isRedrawing());
    EXPECT_EQ(p.queue.pendingCount(), 0u);
}

TEST_F(PresenterOverlayControllerTest, TheViewsHandBackReachesTheControllersCurrentHandler) {
    int first = 0, second = 0;
    overlay.onExitInteractive = [&] { ++first; };
    overlay.show(7, p.engine);
    // Replaced after the panel exists, so a view holding a copy of the earlier handler would call
    // the first one.
    overlay.onExitInteractive = [&] { ++second; };
    overlay.panel()->content().onExitInteractive();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

}  // namespace
}  // namespace qm
