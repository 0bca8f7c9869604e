/*
 * Plays mouse presses, moves and releases on a shown handles widget and reads the outcome back
 * from the switcher's preview scene. A test stages layers there, clicks or drags in widget pixels,
 * then compares centre, size or selection in canvas units. The setup gives the widget 640 × 360
 * pixels at 16:9, so the canvas fills it and one pixel is 1/640 across and 1/360 down; the pixel
 * helper counts on that size. Staging comes first, because ids and layer positions are read from
 * the staged scene.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <cmath>
#include <numbers>

#include "KitApplication.h"
#include "base/HostClock.h"
#include "base/MainQueue.h"
#include "switcher/SwitcherEngine.h"
#include "ui/editing/LayerHandles.h"

namespace qm {
namespace {

LayerState box(const std::string& source, Point center, Size size, std::int64_t z = 0) {
    LayerState layer(source);
    layer.center = center;
    layer.size = size;
    layer.zOrder = z;
    return layer;
}

class LayerHandlesTest : public testing::Test {
  protected:
    void SetUp() override {
        test::kitApplication();
        handles = std::make_unique<LayerHandles>(switcher, 16.0 / 9.0);
        handles->resize(640, 360);
        handles->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(handles.get()));
    }

    void stage(std::vector<LayerState> layers, std::vector<LayerGroup> groups = {}) {
        MixerScene scene;
        scene.layers = std::move(layers);
        scene.groups = std::move(groups);
        switcher.setScene(scene, true);
    }
    // The reference points into the live preview scene, so a test that needs the state from before
    // a drag copies the layer first.
    const LayerState& at(std::size_t i) { return switcher.previewScene().layers[i]; }
    // Canvas units to the stage's pixels.
    QPoint px(double x, double y) {
        // Rounding keeps a product that lands just under a whole number from losing a pixel.
        // Values above 1 are allowed: 1.5 across gives 960, to the right of the widget.
        return QPoint(static_cast<int>(std::lround(x * 640)),
                      static_cast<int>(std::lround(y * 360)));
    }
    void drag(QPoint from, QPoint to, int steps = 1) {
        QTest::mousePress(handles.get(), Qt::LeftButton, {}, from);
        for (int i = 1; i <= steps; ++i) {
            // Multiplying before dividing makes the last step land exactly on `to`, whatever
            // rounding the steps between suffer. The move is built by hand so that it reports the
            // left button as held.
            const QPoint step = from + (to - from) * i / steps;
            QMouseEvent move(QEvent::MouseMove, step, handles->mapToGlobal(step), Qt::NoButton,
                             Qt::LeftButton, {});
            QCoreApplication::sendEvent(handles.get(), &move);
        }
        QTest::mouseRelease(handles.get(), Qt::LeftButton, {}, to);
    }

    // Declaration order matters: the queue takes the clock, the switcher takes both, and the
    // handles take the switcher. Destruction runs the other way, so the widget goes before the
    // switcher it refers to.
    ManualHostClock clock{0};
    ManualMainQueue queue{clock};
    SwitcherEngine switcher{SwitcherEngine::Role::studio, clock, queue};
    std::unique_ptr<LayerHandles> handles;
};

TEST_F(LayerHandlesTest, AClickSelectsTheTopmostVisibleLayerAndNothingClears) {
    auto hidden = box("hidden", {0.5, 0.5}, {0.4, 0.4}, 5);
    hidden.hidden = true;
    stage({box("low", {0.5, 0.5}, {0.4, 0.4}, 0), box("high", {0.5, 0.5}, {0.4, 0.4}, 2),
           box("mid", {0.5, 0.5}, {0.4, 0.4}, 1), hidden, box("tie", {0.1, 0.1}, {0.1, 0.1}, 0),
           box("tie2", {0.1, 0.1}, {0.1, 0.1}, 0)});
    QTest::mouseClick(handles.get(), Qt::LeftButton, {}, px(0.5, 0.5));
    EXPECT_EQ(switcher.selectedLayerID(), at(1).id);
    QTest::mouseClick(handles.get(), Qt::LeftButton, {}, px(0.1, 0.1));
    EXPECT_EQ(switcher.selectedLayerID(), at(5).id) << "the later of equal stacking";
    // The large boxes end at 0.7 and the small ones at 0.15, so this point is empty canvas and the
    // click drops the selection.
    QTest::mouseClick(handles.get(), Qt::LeftButton, {}, px(0.9, 0.9));
    EXPECT_FALSE(switcher.selectedLayerID());

    // At 640 × 480 the canvas is letterboxed between bars 60 pixels high.
    handles->resize(640, 480);
    stage({box("full", {0.5, 0.5}, {1, 1})});
    // The layer covers the whole canvas, so only the bar can explain a miss: y = 20 lies in the
    // top bar, while y = 70 is 10 pixels into the canvas.
    QTest::mouseClick(handles.get(), Qt::LeftButton, {}, QPoint(320, 20));
    EXPECT_FALSE(switcher.selectedLayerID());
    QTest::mouseClick(handles.get(), Qt::LeftButton, {}, QPoint(320, 70));
    EXPECT_EQ(switcher.selectedLayerID(), at(0).id);
}

TEST_F(LayerHandlesTest, AMoveOfManySmallStepsEndsAtTheWholeOffset) {
    stage({box("a", {0.5, 0.5}, {0.2, 0.2})});
    // Each step is one pixel across but half a pixel up, which whole-pixel positions cannot
    // follow. The exact comparisons below therefore fail if rounding errors of single steps add
    // up.
    drag(px(0.5, 0.5), px(0.5, 0.5) + QPoint(50, -25), 50);
    EXPECT_DOUBLE_EQ(at(0).center.x, 0.5 + 50.0 / 640);
    EXPECT_DOUBLE_EQ(at(0).center.y, 0.5 - 25.0 / 360);
    EXPECT_EQ(at(0).size, (Size{0.2, 0.2}));
}

TEST_F(LayerHandlesTest, CornersResizeAboutTheOppositeCorner) {
    struct Case {
        const char* name;
        bool lock;
        double rotation;
        QPoint offset;  // of the dragged corner, in pixels
        Size size;
    };
    const double quarter = std::numbers::pi / 2;
    // Free: 64 / 640 adds 0.1 to the width and 9 / 360 adds 0.025 to the height. Floor: a drag far
    // past the fixed corner stops at 0.02 on both axes instead of flipping the box.
    const Case cases[] = {
        // 0.25 × 0.25 of the canvas is 160 × 90 pixels; its bottom-right corner is dragged.
        {"free", false, 0, {64, 9}, {0.35, 0.275}},
        // The larger change (+40 % across) wins and keeps the shape.
        {"locked", true, 0, {64, 9}, {0.35, 0.35}},
        {"floor", false, 0, {-400, -400}, {0.02, 0.02}},
        // A quarter turn: the corner that shows bottom-left is the box's own bottom-right, and
        // dragging it down lengthens the box's own width.
        {"turned", false, quarter, {0, 90}, {0.25 + 90.0 / 640, 0.25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lock belongs to the switcher and outlives a case, so it is set on every pass.
        switcher.setLockAspectRatio(c.lock);
        auto layer = box("a", {0.5, 0.5}, {0.25, 0.25});
        layer.rotation = static_cast<float>(c.rotation);
        stage({layer});
        switcher.setSelectedLayerID(at(0).id);
        const LayerState start = at(0);
        // The dragged corner and the fixed one, on screen.
        const auto corner = [&](const LayerState& l, int sx, int sy) {
            // The rotation is worked out in pixels, since canvas units differ in length across and
            // down. For the turned case the half size (80, 45) becomes (-45, 80), which puts the
            // grabbed corner at (275, 260).
            const QPointF half(sx * l.size.width * 320, sy * l.size.height * 180);
            const double cs = std::cos(l.rotation), sn = std::sin(l.rotation);
            return QPointF(l.center.x * 640 + cs * half.x() - sn * half.y(),
                           l.center.y * 360 + sn * half.x() + cs * half.y());
        };
        const QPointF grabbed = corner(start, 1, 1);
        const QPointF fixedBefore = corner(start, -1, -1);
        drag(grabbed.toPoint(), grabbed.toPoint() + c.offset, 5);
        EXPECT_NEAR(at(0).size.width, c.size.width, 1e-3);
        EXPECT_NEAR(at(0).size.height, c.size.height, 1e-3);
        // Holding this corner still means the centre moves by half the growth. In the free case
        // the width goes from 160 to 224 pixels and the centre from 320 to 352, so the left edge
        // stays at 240.
        const QPointF fixedAfter = corner(at(0), -1, -1);
        EXPECT_NEAR(fixedAfter.x(), fixedBefore.x(), 0.6);
        EXPECT_NEAR(fixedAfter.y(), fixedBefore.y(), 0.6);
    }
}

TEST_F(LayerHandlesTest, LockedAndPinnedLayersSelectButStayPut) {
    auto locked = box("locked", {0.25, 0.5}, {0.2, 0.2});
    locked.locked = true;
    auto pinned = box("pinned", {0.75, 0.5}, {0.2, 0.2});
    pinned.cornerPin = CornerPin{};
    stage({locked, pinned});
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const LayerState before = at(i);
        const QPoint centre = px(before.center.x, before.center.y);
        drag(centre, centre + QPoint(40, 40), 4);
        EXPECT_EQ(switcher.selectedLayerID(), before.id);
        // Comparing the whole layer also catches a change of size or rotation, not just of
        // position.
        EXPECT_EQ(at(i), before);
    }
}

TEST_F(LayerHandlesTest, PeersFollowAndAGroupScalesAboutItsOppositeCorner) {
    LayerGroup group;
    auto left = box("left", {0.25, 0.5}, {0.1, 0.1});
    auto right = box("right", {0.75, 0.5}, {0.1, 0.1});
    left.groupID = right.groupID = group.id;
    stage({left, right}, {group});
    // 64 and 36 pixels are 0.1 of the canvas on both axes. The right layer is never touched, yet
    // moves by the same amount through the shared group.
    drag(px(0.25, 0.5), px(0.25, 0.5) + QPoint(64, 36), 8);
    EXPECT_DOUBLE_EQ(at(0).center.x, 0.35);
    EXPECT_DOUBLE_EQ(at(1).center.x, 0.85);
    EXPECT_DOUBLE_EQ(at(1).center.y, 0.6);

    // The group's box runs from (0.3, 0.55) to (0.9, 0.65); its bottom-right corner is dragged
    // to twice the width from the top-left.
    switcher.setLockAspectRatio(false);
    switcher.selectGroup(group.id);
    // The box grows from 0.6 × 0.1 to 1.2 × 0.2, so distances from its top-left corner double
    // along with the layer sizes. The end point lies outside the widget.
    drag(px(0.9, 0.65), px(1.5, 0.75), 4);
    EXPECT_NEAR(at(0).center.x, 0.3 + 2 * 0.05, 1e-3);
    EXPECT_NEAR(at(1).center.x, 0.3 + 2 * 0.55, 1e-3);
    EXPECT_NEAR(at(0).size.width, 0.2, 1e-3);
    EXPECT_NEAR(at(0).size.height, 0.2, 1e-3);
}

TEST_F(LayerHandlesTest, CropEditingTurnsTheHandlesOff) {
    stage({box("a", {0.5, 0.5}, {0.5, 0.5})});
    switcher.setSelectedLayerID(at(0).id);
    switcher.setCropEditing(true);
    EXPECT_TRUE(handles->testAttribute(Qt::WA_TransparentForMouseEvents));
    const QImage drawn = handles->grab().toImage();
    // The box spans 0.25 to 0.75, so (160, 90) is its top-left corner, where a handle would show.
    // Equal alpha with a pixel well outside the box means nothing was painted there.
    EXPECT_EQ(qAlpha(drawn.pixel(160, 90)), qAlpha(drawn.pixel(5, 5)));
    switcher.setCropEditing(false);
    EXPECT_FALSE(handles->testAttribute(Qt::WA_TransparentForMouseEvents));
}

}  // namespace
}  // namespace qm
