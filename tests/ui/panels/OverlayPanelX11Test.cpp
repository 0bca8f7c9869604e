/*
 * Runs the overlay, the presenter bar and mini mode as real windows on a private Xvfb server.
 * xdotool supplies the pointer and keyboard input, a separate xcb connection reads back mapping,
 * geometry and stacking, and a screen capture checks the picture itself. Requests and events cross
 * process and connection borders, so the tests pump Qt's events until a condition holds instead of
 * asserting straight after an action. The overlay is mapped only while the compositing selection
 * has an owner, so tests that need it visible take that selection before they show it.
 */
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <string>

#include "ChildProcess.h"
#include "PresenterFixture.h"
#include "QtEvents.h"
#include "RecordingBarActions.h"
#include "RecordingMiniActions.h"
#include "TempDir.h"
#include "WaitUntil.h"
#include "XvfbServer.h"
#include "base/PixelBuffer.h"
#include "base/Settings.h"
#include "platform/capture/X11ScreenCaptureBackend.h"
#include "platform/x11/X11Connection.h"
#include "sources/ScreenCaptureSource.h"
#include "ui/panels/FloatingPanel.h"
#include "ui/panels/MiniModeController.h"
#include "ui/panels/OverlayPanel.h"
#include "ui/panels/PresenterBarController.h"
#include "ui/panels/PresenterBarView.h"
#include "ui/panels/PresenterOverlayController.h"

namespace qm {
namespace {

using Mode = PresenterEngine::Mode;

// Counts the presses that reach a plain window.
class PressTarget : public QWidget {
  public:
    int presses = 0;

  protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// The overlay on a private X server, with the capture layer's real display list. The test
// owns the compositing-manager selection where a compositor would.
class OverlayPanelX11Test : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        xvfb_ = new test::XvfbServer();
        // Without a server app_ stays null, and SetUp then fails each test with a message before
        // it touches Qt or X.
        if (!xvfb_->isRunning()) return;
        // Qt picks its platform plugin and display while QApplication is being constructed, so
        // both variables must be set before that.
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", QByteArray::fromStdString(xvfb_->display()));
        // QApplication keeps references to argc and argv for its whole life, so they are static
        // rather than locals of this function.
        static int argc = 1;
        static char name[] = "ui_panels_x11_tests";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    static void TearDownTestSuite() {
        // The application is a client of the server and has to close its connection before the
        // server is stopped.
        delete app_;
        app_ = nullptr;
        delete xvfb_;
        xvfb_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(xvfb_->isRunning()) << "Xvfb did not start";
        auto opened = X11Connection::open(xvfb_->display());
        ASSERT_TRUE(opened) << opened.error();
        x_ = std::move(*opened);
        screens_ = std::make_unique<X11ScreenCaptureBackend>(xvfb_->display());
        overlay_ = std::make_unique<PresenterOverlayController>(captureDisplayFrames(*screens_),
                                                                p.queue, p.clock);
        overlay_->onExitInteractive = [this] { ++exits; };
        overlay_->onCompositingMissing = [this] { ++compositingReports; };
        const auto content = screens_->shareableContent(true);
        // A failed query must not be dereferenced, and front() needs at least one display. A fatal
        // failure here skips the test body, while TearDown still runs.
        ASSERT_TRUE(content && !content->displays.empty());
        display = content->displays.front();
    }
    void TearDown() override {
        // The controller goes while the engine, queue and screens it uses still exist. Pumping
        // events afterwards deals with what its destruction left pending, so that it does not
        // spill into the next test.
        overlay_.reset();
        QCoreApplication::processEvents();
    }

    // Stands in for a compositing manager: owns "_NET_WM_CM_S0" until the connection closes.
    void ownCompositingSelection() {
        // X selections are owned by windows, so a tiny input-only window is created for this
        // purpose and never mapped. Closing the test's connection destroys it and frees the
        // selection, so the next test starts without an owner.
        const xcb_window_t owner = xcb_generate_id(x_->get());
        xcb_create_window(x_->get(), XCB_COPY_FROM_PARENT, owner, x_->root(), 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(x_->get(), owner, x_->atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
        // xcb buffers requests. Without the flush the server might not know the owner yet when the
        // overlay asks over another connection.
        xcb_flush(x_->get());
    }
    static void xdotool(const std::string& arguments) {
        // The input goes from xdotool through the X server to Qt, so a caller sees its effect only
        // after pumping events.
        test::runCommandOutput("env DISPLAY=" + xvfb_->display() + " xdotool " + arguments, 10);
    }
    xcb_window_t overlayWindow() const { return xcb_window_t(overlay_->windowID()); }
    bool isMapped(xcb_window_t window) {
        // Viewable means that the window and all its ancestors are mapped. A window that no longer
        // exists yields no reply and counts as unmapped.
        auto attributes = xcbReply(xcb_get_window_attributes_reply(
            x_->get(), xcb_get_window_attributes(x_->get(), window), nullptr));
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    void showOverlay() {
        overlay_->show(display.displayID, p.engine);
        // Returning from show() does not mean that the server has handled the map request, so this
        // waits for the server's own answer. The compositing selection must already be owned, or
        // the wait runs out.
        ASSERT_TRUE(test::processEventsUntil([&] { return isMapped(overlayWindow()); }, 5));
    }

    // Shared by the whole suite, since a process can have only one QApplication and it stays tied
    // to the display it was started on.
    static test::XvfbServer* xvfb_;
    static QApplication* app_;
    // The order of these members matters: they are destroyed from the bottom up, so overlay_ goes
    // before the fixture and the capture backend it was built from.
    std::unique_ptr<X11Connection> x_;
    std::unique_ptr<X11ScreenCaptureBackend> screens_;
    test::PresenterFixture p;
    std::unique_ptr<PresenterOverlayController> overlay_;
    CaptureDisplay display;
    int exits = 0;
    int compositingReports = 0;
};

test::XvfbServer* OverlayPanelX11Test::xvfb_ = nullptr;
QApplication* OverlayPanelX11Test::app_ = nullptr;

TEST_F(OverlayPanelX11Test, TheOverlayIsAnOverrideRedirectArgbWindowOverTheDisplay) {
    ownCompositingSelection();
    showOverlay();
    const xcb_window_t window = overlayWindow();
    auto attributes = xcbReply(xcb_get_window_attributes_reply(
        x_->get(), xcb_get_window_attributes(x_->get(), window), nullptr));
    ASSERT_TRUE(attributes);
    // An override-redirect window is left alone by window managers: it gets no frame and is not
    // moved or reparented. That is why its geometry can match the display exactly and its parent
    // is the root.
    EXPECT_TRUE(attributes->override_redirect);
    auto geometry =
        xcbReply(xcb_get_geometry_reply(x_->get(), xcb_get_geometry(x_->get(), window), nullptr));
    ASSERT_TRUE(geometry);
    // 32 bits of depth leave room for an alpha channel, which a see-through overlay needs.
    EXPECT_EQ(geometry->depth, 32);
    EXPECT_EQ((std::array<int, 4>{geometry->x, geometry->y, geometry->width, geometry->height}),
              (std::array<int, 4>{display.x, display.y, display.width, display.height}));
    auto tree =
        xcbReply(xcb_query_tree_reply(x_->get(), xcb_query_tree(x_->get(), window), nullptr));
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->parent, x_->root());
    EXPECT_EQ(compositingReports, 0);

    overlay_->hide();
    EXPECT_TRUE(test::processEventsUntil([&] { return !isMapped(window); }, 5));
}

TEST_F(OverlayPanelX11Test, ClickThroughLetsClicksPassAndInteractiveTakesThem) {
    ownCompositingSelection();
    PressTarget below;
    below.setGeometry(100, 100, 400, 300);
    below.show();
    // The target is mapped before the overlay, so the overlay ends up above it and a click at
    // (300, 250) lies within both windows.
    ASSERT_TRUE(test::processEventsUntil([&] { return isMapped(xcb_window_t(below.winId())); }, 5));
    showOverlay();

    xdotool("mousemove 300 250 click 1");
    ASSERT_TRUE(test::processEventsUntil([&] { return below.presses == 1; }, 5));

    // Interactive: a pen drag commits a mouse stroke, and the window below sees nothing.
    p.engine->setMode(Mode::pen);
    overlay_->setInteractive(true);
    // Lets the switch reach the server before xdotool, a separate client, sends its first press.
    QCoreApplication::processEvents();
    xdotool("mousemove 200 200 mousedown 1 mousemove 260 220 mousemove 320 240 mouseup 1");
    // Waits for the end time as well as the stroke, so that the points are not examined while the
    // drag is still going on.
    auto committed = [&] {
        const auto live = p.ink->liveStrokes(p.clock.now());
        return live.size() == 1 && live[0].endedAt;
    };
    ASSERT_TRUE(test::processEventsUntil(committed, 5));
    const auto stroke = p.ink->liveStrokes(p.clock.now()).front();
    EXPECT_GE(stroke.points.size(), 2u);
    for (const auto& point : stroke.points) EXPECT_EQ(point.pressure, 1.0);
    // xdotool works in root coordinates, so the display's origin is subtracted before dividing by
    // its width.
    EXPECT_NEAR(stroke.points.front().x, (200.0 - display.x) / display.width, 1e-9);
    EXPECT_EQ(below.presses, 1);

    // The keys reach the overlay once it is interactive.
    xdotool("key ctrl+z");
    ASSERT_TRUE(
        test::processEventsUntil([&] { return p.ink->liveStrokes(p.clock.now()).empty(); }, 5));
    xdotool("key Escape");
    xdotool("click 3");
    // Escape and the right click each ask to leave interactive mode once.
    EXPECT_TRUE(test::processEventsUntil([&] { return exits == 2; }, 5));

    // Back to click-through: the window below gets the next click, the overlay stays mapped.
    overlay_->setInteractive(false);
    QCoreApplication::processEvents();
    xdotool("mousemove 300 250 click 1");
    EXPECT_TRUE(test::processEventsUntil([&] { return below.presses == 2; }, 5));
    EXPECT_TRUE(isMapped(overlayWindow()));
}

TEST_F(OverlayPanelX11Test, ZoomInteractClicksPunchInWhereThePointerIs) {
    ownCompositingSelection();
    showOverlay();
    p.engine->setMode(Mode::zoomInteract);
    overlay_->setInteractive(true);
    QCoreApplication::processEvents();
    const int x = display.x + display.width / 4, y = display.y + display.height / 4;
    xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    ASSERT_TRUE(
        test::processEventsUntil([&] { return p.engine->zoomState().targetFactor == 2.0; }, 5));
    // The click lands on a whole pixel, so the division above can drop a fraction of one; the
    // tolerance allows for that.
    EXPECT_NEAR(p.engine->zoomState().targetCenter.x, 0.25, 1e-3);
    EXPECT_NEAR(p.engine->zoomState().targetCenter.y, 0.25, 1e-3);
}

TEST_F(OverlayPanelX11Test, WithoutACompositorTheOverlayStaysUnmappedAndSaysSoOnce) {
    // Nobody owns the compositing selection here, as an owner from an earlier test went away with
    // that test's connection. The second call must not report the lack again.
    overlay_->show(display.displayID, p.engine);
    overlay_->show(display.displayID, p.engine);
    // The test expects nothing to be mapped, so there is no condition to wait for; it lets some
    // time pass instead.
    test::processEventsFor(0.3);
    EXPECT_EQ(compositingReports, 1);
    ASSERT_TRUE(overlay_->panel());
    EXPECT_FALSE(isMapped(overlayWindow()));
    EXPECT_FALSE(overlay_->isRedrawing());
}

// The red channel of a source's newest frame at (x, y), or -1 before its first frame.
int redAt(const BaseSource& source, int x, int y) {
    const auto frame = source.latestPixelBuffer();
    if (!frame) return -1;
    // A pixel takes four bytes with red as the third, so at x = 10 the red value is byte 42 of the
    // row.
    return frame->row(y)[std::size_t(x) * 4 + 2];
}

TEST_F(OverlayPanelX11Test, ADisplayCaptureExcludingTheOverlayShowsNoInk) {
    ownCompositingSelection();
    p.engine->setInkColor({1, 0, 0});
    p.engine->setInkWidthIndex(2);
    InkStroke stroke;
    stroke.tool = InkStroke::Tool::pen;
    stroke.color = {1, 0, 0};
    stroke.baseWidth = 0.03;
    // A horizontal line at half height from 0.1 to 0.4 of the width. The sampled pixel, at a
    // quarter of the width, therefore lies on it.
    stroke.points = {{0.1, 0.5}, {0.4, 0.5}};
    p.ink->beginStroke(stroke);
    p.ink->commitDraft(p.clock.now());
    showOverlay();
    const int x = display.width / 4, y = display.height / 2;

    // The exclusion list is static and shared by all captures, so it is cleared before the test
    // and again after it.
    ScreenCaptureSource::setExcludedWindowIDs({});
    ScreenCaptureSource capture(DisplayCaptureTarget{display}, *screens_, p.queue);
    ASSERT_TRUE(capture.start());
    // Without the exclusion the overlay's ink is in the picture.
    EXPECT_TRUE(test::waitUntil([&] {
        // The overlay paints from Qt's event loop, so its ink appears only if events are pumped
        // while waiting.
        QCoreApplication::processEvents();
        return redAt(capture, x, y) > 200;
    }));
    ScreenCaptureSource::setExcludedWindowIDs({overlay_->windowID()});
    // The capture is already running, so the new list is applied to it by this call. Exactly 0 is
    // then expected; the -1 for a missing frame would not pass.
    capture.refreshExclusions();
    EXPECT_TRUE(test::waitUntil([&] { return redAt(capture, x, y) == 0; }));
    capture.stop();
    ScreenCaptureSource::setExcludedWindowIDs({});
}

// The root's children from bottom to top.
std::vector<xcb_window_t> stackingOrder(X11Connection& x) {
    auto tree = xcbReply(xcb_query_tree_reply(x.get(), xcb_query_tree(x.get(), x.root()), nullptr));
    if (!tree) return {};
    const auto* children = xcb_query_tree_children(tree.get());
    // The child array lives inside the reply, so it is copied into the vector before the reply is
    // freed.
    return {children, children + xcb_query_tree_children_length(tree.get())};
}

TEST_F(OverlayPanelX11Test, TheBarStaysAboveAnInteractiveOverlayAndTakesItsClicks) {
    ownCompositingSelection();
    test::TempDir dir;
    Settings settings{dir / "preferences.json"};
    PresenterBarController bar(settings, p.queue, p.clock);
    auto recording = std::make_unique<test::RecordingBarActions>(p);
    // The bar takes ownership of the actions, so a plain pointer is kept to read the recorded
    // calls while the bar lives.
    auto* actions = recording.get();
    bar.setActions(std::move(recording));
    p.engine->setTarget("display:1", display.displayID, "Display");
    // The overlay is mapped after the bar and would cover it. This signal lets the bar put itself
    // back on top whenever the overlay comes to the front.
    QObject::connect(overlay_.get(), &PresenterOverlayController::cameToFront, &bar,
                     &PresenterBarController::restackAboveOverlay);
    bar.show();
    ASSERT_TRUE(
        test::processEventsUntil([&] { return isMapped(xcb_window_t(bar.windowID())); }, 5));
    // The overlay comes later, as when a tool is chosen with the bar already up.
    showOverlay();
    p.engine->setMode(Mode::pen);
    overlay_->setInteractive(true);
    QCoreApplication::processEvents();

    const auto order = stackingOrder(*x_);
    const auto at = [&](xcb_window_t w) { return std::find(order.begin(), order.end(), w); };
    // A window missing from the list would give end(), which compares greater than every position,
    // so both are checked before their order is.
    ASSERT_NE(at(xcb_window_t(bar.windowID())), order.end());
    ASSERT_NE(at(overlayWindow()), order.end());
    EXPECT_GT(at(xcb_window_t(bar.windowID())), at(overlayWindow()));

    auto* snapshot = bar.view()->findChild<QWidget*>("snapshot");
    ASSERT_TRUE(snapshot);
    const QPoint centre = snapshot->mapToGlobal(snapshot->rect().center());
    xdotool("mousemove " + std::to_string(centre.x()) + " " + std::to_string(centre.y()) +
            " click 1");
    EXPECT_TRUE(test::processEventsUntil(
        [&] { return !actions->calls.empty() && actions->calls.back() == "screenshot"; }, 5));
    EXPECT_FALSE(p.ink->hasInk());  // the overlay saw nothing
}

TEST_F(OverlayPanelX11Test, MiniModeUnmapsTheStudioWindowsAndMapsThemAgain) {
    test::TempDir dir;
    Settings settings{dir / "preferences.json"};
    test::MiniModeParts parts(settings, p.queue);
    MiniModeController mini(settings, p.queue, p.clock);
    mini.setActions(parts.makeActions());
    QWidget studio;
    studio.setWindowTitle("Quillmarrow");
    studio.setGeometry(40, 40, 300, 200);
    studio.show();
    // The id is read once and used after both enter() and exit(), so the test also shows that the
    // same X window comes back.
    const auto studioWindow = xcb_window_t(studio.winId());
    ASSERT_TRUE(test::processEventsUntil([&] { return isMapped(studioWindow); }, 5));

    mini.enter();
    const auto panelWindow = xcb_window_t(mini.panel()->winId());
    EXPECT_TRUE(test::processEventsUntil(
        [&] { return isMapped(panelWindow) && !isMapped(studioWindow); }, 5));
    mini.exit();
    EXPECT_TRUE(test::processEventsUntil(
        [&] { return !isMapped(panelWindow) && isMapped(studioWindow); }, 5));
}

}  // namespace
}  // namespace qm
