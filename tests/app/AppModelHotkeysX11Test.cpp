/*
 * Types the presenter's key chord into a private X server with xdotool and checks that the first
 * press shows the bar and the second hides it. The grabber has to be opened on the same display
 * the keys are sent to.
 */
#include <gtest/gtest.h>

#include "AppModelFixture.h"
#include "ChildProcess.h"
#include "QtEvents.h"
#include "XvfbServer.h"
#include "control/presenter/PresenterEngine.h"
#include "platform/hotkeys/X11KeyGrabber.h"

namespace qm {
namespace {

// The model's fixed hot keys through a real X server, typed as a user would.
TEST(AppModelHotkeysX11, CtrlAltSuperPTogglesThePresenter) {
    test::ensureGuiApplication();
    test::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.isRunning()) << "Xvfb did not start";
    X11KeyGrabber grabber(xvfb.display());
    test::AppModelFixture f;
    f.grabber = &grabber;
    auto& model = f.build();
    auto pressAndWait = [&](bool barVisible) {
        test::runCommandOutput("env DISPLAY=" + xvfb.display() + " xdotool key ctrl+alt+super+p",
                               10);
        return test::processEventsUntil(
            [&] {
                // Work waiting on the fixture's queue runs only when asked, so each poll runs it
                // beside the Qt events.
                f.queue.runDue();
                return model.presenting().presenter().barVisible() == barVisible;
            },
            10);
    };
    EXPECT_TRUE(pressAndWait(true));
    EXPECT_TRUE(f.bar->visible);
    EXPECT_TRUE(pressAndWait(false));
    EXPECT_FALSE(f.bar->visible);
}

}  // namespace
}  // namespace qm
