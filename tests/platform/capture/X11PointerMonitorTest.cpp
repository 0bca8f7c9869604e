/*
 * Runs the pointer monitor against a private Xvfb, with xdotool moving the real pointer and a
 * manual clock deciding when queued work runs. The main queue must be advanced before a move can
 * show up in the callback count. A second test gives the monitor a display name that leads to no
 * server.
 */
#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "LockedManualMainQueue.h"
#include "XvfbServer.h"
#include "platform/capture/X11ContentLister.h"
#include "platform/capture/X11PointerMonitor.h"
#include "platform/x11/X11Connection.h"

namespace qm {
namespace {

TEST(X11PointerMonitor, ReportsPointerMovesAndTheMonitorOfADisplayNumber) {
    test::XvfbServer xvfb("1280x720x24");
    ASSERT_TRUE(xvfb.isRunning()) << "Xvfb did not start";
    ManualHostClock clock;
    test::LockedManualMainQueue queue{clock};
    X11PointerMonitor monitor(xvfb.display(), queue, clock);
    int moves = 0;
    monitor.start([&] { ++moves; });
    auto moveTo = [&](int x, int y) {
        test::runCommandOutput("env DISPLAY=" + xvfb.display() + " xdotool mousemove " +
                                   std::to_string(x) + " " + std::to_string(y),
                               10);
        // The pointer has to move before the clock does, because the report is expected within
        // this one step.
        queue.advance(1.0 / 30);
    };
    moveTo(100, 200);
    EXPECT_EQ(monitor.pointerPosition(), (Point{100, 200}));
    const int afterFirst = moves;
    // A lower bound is enough here; later counts are compared with this one.
    EXPECT_GE(afterFirst, 1);
    queue.advance(1.0 / 30);  // no move, no report
    EXPECT_EQ(moves, afterFirst);
    moveTo(640, 360);
    EXPECT_EQ(moves, afterFirst + 1);

    auto connection = X11Connection::open(xvfb.display());
    ASSERT_TRUE(connection);
    const auto displays = X11ContentLister(**connection).displays();
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_EQ(monitor.displayFrame(displays[0].displayID), (Rect{{0, 0}, {1280, 720}}));
    // The server has a single display, so an ID 1000 higher matches none and yields no frame.
    EXPECT_FALSE(monitor.displayFrame(displays[0].displayID + 1000));
}

TEST(X11PointerMonitor, WithoutADisplayThePointerIsNowhere) {
    ManualHostClock clock;
    test::LockedManualMainQueue queue{clock};
    X11PointerMonitor monitor(":999999", queue, clock);
    monitor.start([] { FAIL() << "no pointer to move"; });
    queue.advance(0.2);
    EXPECT_FALSE(monitor.pointerPosition());
    EXPECT_FALSE(monitor.displayFrame(0));
}

}  // namespace
}  // namespace qm
