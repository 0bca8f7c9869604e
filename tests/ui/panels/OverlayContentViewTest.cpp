/*
 * Sends synthetic mouse, tablet, wheel and key events to an OverlayContentView that is never
 * shown, and checks their effect on the presenter engine and the ink store, then the pixels the
 * view paints. The engine's mode decides what a press, drag or wheel step means, so the tests set
 * it before they send events. Results come back as live strokes, as the zoom state's target
 * values, or as an image painted over a transparent ground.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTabletEvent>
#include <QTest>
#include <QWheelEvent>

#include "KitApplication.h"
#include "PresenterFixture.h"
#include "ui/panels/OverlayContentView.h"

namespace qm {
namespace {

using Mode = PresenterEngine::Mode;
// Expected values follow from these sides as x / 400 and y / 200, so the pixel (100, 50) is the
// normalised point (0.25, 0.25).
constexpr int kW = 400, kH = 200;

class OverlayContentViewTest : public ::testing::Test {
  protected:
    // A QWidget needs the application object first, and the view is a member of the fixture, so
    // this has to run before any fixture object is built.
    static void SetUpTestSuite() { test::kitApplication(); }
    OverlayContentViewTest() {
        view.resize(kW, kH);
        view.bind(p.engine);
        view.onExitInteractive = [this] { ++exits; };
    }

    // The image starts out clear, so alpha stays 0 wherever drawOverlay leaves a pixel alone. Its
    // format is premultiplied: colour channels are already scaled by alpha and must be divided by
    // it to recover the real colour.
    QImage drawn() {
        QImage image(kW, kH, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        view.drawOverlay(painter, QSizeF(kW, kH));
        return image;
    }
    std::vector<InkStroke> strokes() { return p.ink->liveStrokes(p.clock.now()); }
    // Sends a press, a move to the midpoint, a move to the end and a release there. From (40, 20)
    // to (200, 100) a pen stroke gets the three points (40, 20), (120, 60) and (200, 100); the
    // release at the last position adds none.
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(&view, Qt::LeftButton, {}, from);
        QTest::mouseMove(&view, (from + to) / 2);
        QTest::mouseMove(&view, to);
        QTest::mouseRelease(&view, Qt::LeftButton, {}, to);
    }
    // A pointer move without a button, as mouse tracking delivers it.
    void hover(QPointF at) {
        QMouseEvent event(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &event);
    }
    void wheel(QPoint at, QPoint angle, QPoint pixels = {}) {
        QWheelEvent event(at, view.mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view, &event);
    }
    void tablet(QEvent::Type type, QPointF at, double pressure) {
        // The last argument is the set of buttons still held after the event, so a release names
        // the left button as its cause but reports none as held.
        QTabletEvent event(type, QPointingDevice::primaryPointingDevice(), at, view.mapToGlobal(at),
                           pressure, 0, 0, 0, 0, 0, Qt::NoModifier, Qt::LeftButton,
                           type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton);
        QCoreApplication::sendEvent(&view, &event);
    }

    test::PresenterFixture p;
    // Built from p.clock, so it must be declared after p. Members are destroyed in reverse order,
    // so the view also goes before the engine and clock it uses.
    OverlayContentView view{p.clock};
    int exits = 0;
};

TEST_F(OverlayContentViewTest, ViewPointsBecomeClampedNormalisedPoints) {
    struct Case {
        QPointF point;
        QSizeF size;
        Point expected;
    };
    // Each coordinate is divided by its side and then clamped to 0–1: -20 / 400 becomes 0, and 300
    // / 200 = 1.5 becomes 1.
    const Case cases[] = {
        {{100, 50}, {400, 200}, {0.25, 0.25}},
        {{400, 200}, {400, 200}, {1, 1}},
        {{-20, 300}, {400, 200}, {0, 1}},
        {{0.5, 0.25}, {0, 1}, {0.5, 0.25}},  // sides of 1 or less count as 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x() << "," << c.point.y());
        EXPECT_EQ(OverlayContentView::normalised(c.point, c.size), c.expected);
    }
}

TEST_F(OverlayContentViewTest, ADrawingToolCommitsOneStrokeOfTheEnginesColourAndWidth) {
    p.engine->setMode(Mode::pen);
    p.engine->setInkColor({1, 0.27, 0.23});
    drag({40, 20}, {200, 100});
    const auto live = strokes();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].tool, InkStroke::Tool::pen);
    EXPECT_EQ(live[0].color, (InkColor{1, 0.27, 0.23}));
    EXPECT_DOUBLE_EQ(live[0].baseWidth, p.engine->inkWidth(InkStroke::Tool::pen));
    ASSERT_TRUE(live[0].endedAt);
    ASSERT_EQ(live[0].points.size(), 3u);
    EXPECT_EQ(live[0].points.front().x, 0.1);
    EXPECT_EQ(live[0].points.back().y, 0.5);
    // A mouse reports no pressure, so its points count as full pressure.
    for (const auto& point : live[0].points) EXPECT_EQ(point.pressure, 1.0);

    // Arrow and box keep two points: the press and wherever the drag ends.
    p.engine->setMode(Mode::arrow);
    drag({0, 0}, {400, 200});
    const auto arrow = strokes().back();
    EXPECT_EQ(arrow.tool, InkStroke::Tool::arrow);
    ASSERT_EQ(arrow.points.size(), 2u);
    EXPECT_EQ(arrow.points.back().x, 1.0);
}

TEST_F(OverlayContentViewTest, APenKeepsItsPressureAndANewPressDropsAnUnfinishedDraft) {
    p.engine->setMode(Mode::highlighter);
    tablet(QEvent::TabletPress, {40, 40}, 0.3);
    tablet(QEvent::TabletMove, {80, 40}, 0.6);
    // A second press before the release: the unfinished draft goes.
    tablet(QEvent::TabletPress, {200, 100}, 0.9);
    tablet(QEvent::TabletRelease, {200, 100}, 0);
    const auto live = strokes();
    // Had the second press kept or extended the first draft, there would be another stroke, or
    // points with the pressures 0.3 and 0.6. The release at the press position adds no point with
    // pressure 0 either.
    ASSERT_EQ(live.size(), 1u);
    ASSERT_EQ(live[0].points.size(), 1u);
    EXPECT_DOUBLE_EQ(live[0].points[0].pressure, 0.9);
    EXPECT_EQ(live[0].tool, InkStroke::Tool::highlighter);
}

TEST_F(OverlayContentViewTest, ClickingInZoomInteractPunchesInAndADragDoesNot) {
    p.engine->setMode(Mode::zoomInteract);
    QTest::mouseClick(&view, Qt::LeftButton, {}, {100, 50});
    auto state = p.engine->zoomState();
    // The click sets the targets at once, so the test can read them without advancing the clock.
    EXPECT_EQ(state.targetFactor, 2.0);
    EXPECT_EQ(state.targetCenter, (Point{0.25, 0.25}));

    // A second click re-centres and keeps the factor.
    QTest::mouseClick(&view, Qt::LeftButton, {}, {200, 100});
    state = p.engine->zoomState();
    EXPECT_EQ(state.targetFactor, 2.0);
    EXPECT_EQ(state.targetCenter, (Point{0.5, 0.5}));

    // Back to 1: a drag that ends where it began counts as a drag, and pans nothing at 1.
    p.engine->resetZoom();
    QTest::mousePress(&view, Qt::LeftButton, {}, {100, 50});
    // This move is what makes it a drag. Without it, press and release at the same spot would be a
    // click and punch in to factor 2 at (0.25, 0.25).
    QTest::mouseMove(&view, {160, 80});
    QTest::mouseRelease(&view, Qt::LeftButton, {}, {100, 50});
    state = p.engine->zoomState();
    EXPECT_EQ(state.targetFactor, 1.0);
    EXPECT_EQ(state.targetCenter, (Point{0.5, 0.5}));
}

TEST_F(OverlayContentViewTest, DraggingWhileZoomedPansWithTheHand) {
    p.engine->setMode(Mode::zoomInteract);
    p.engine->punchIn({0.5, 0.5});
    drag({200, 100}, {240, 100});  // 40 of 400 points to the right, at factor 2
    const auto state = p.engine->zoomState();
    EXPECT_EQ(state.targetFactor, 2.0);
    // The content follows the hand, so the centre moves the other way. 40 / 400 is 0.1 of the
    // view, which at factor 2 is 0.05 of the content: 0.5 becomes 0.45.
    EXPECT_NEAR(state.targetCenter.x, 0.5 - 0.1 / 2, 1e-12);
    EXPECT_NEAR(state.targetCenter.y, 0.5, 1e-12);
}

TEST_F(OverlayContentViewTest, TheWheelZoomsAroundThePointOrSizesTheSpotlightWithinItsBounds) {
    p.engine->setMode(Mode::zoomInteract);
    wheel({200, 100}, {}, {0, 100});  // 100 points: e^(100 × 0.004)
    EXPECT_NEAR(p.engine->zoomState().targetFactor, std::exp(0.4), 1e-9);
    // Wheel steps multiply the current factor, so without this reset the next one would start from
    // e^0.4 instead of 1.
    p.engine->resetZoom();
    wheel({200, 100}, {0, 120});  // one notch without pixel deltas
    EXPECT_NEAR(p.engine->zoomState().targetFactor,
                std::exp(OverlayContentView::kPointsPerNotch * 0.004), 1e-9);

    p.engine->setMode(Mode::spotlight);
    // Without a spotlight only the view's radius changes; it applies at the next move.
    wheel({200, 100}, {}, {0, 50});
    // The radius starts at 0.14 and grows by e^(points × 0.01), so 50 points give about 0.231.
    EXPECT_NEAR(view.spotlightRadius(), 0.14 * std::exp(0.5), 1e-12);
    EXPECT_FALSE(p.ink->spotlight());
    // Ten more steps of 100 points would multiply the radius by e^10, so it must stop at the upper
    // bound.
    for (int i = 0; i < 10; ++i) wheel({200, 100}, {}, {0, 100});
    EXPECT_EQ(view.spotlightRadius(), 0.45);
    view.setInteractive(true);
    hover({100, 100});
    ASSERT_TRUE(p.ink->spotlight());
    EXPECT_EQ(*p.ink->spotlight(), (InkSpotlight{0.25, 0.5, 0.45}));
    // From 0.45, three steps of e^-1 already pass the lower bound of 0.05; the rest show that it
    // holds. With a spotlight present, the wheel changes the stored radius too, without waiting
    // for a move.
    for (int i = 0; i < 30; ++i) wheel({200, 100}, {}, {0, -100});
    EXPECT_EQ(view.spotlightRadius(), 0.05);
    EXPECT_EQ(p.ink->spotlight()->radius, 0.05);
}

TEST_F(OverlayContentViewTest, EscapeAndTheRightButtonHandBackCtrlZUndoes) {
    p.engine->setMode(Mode::pen);
    drag({10, 10}, {50, 50});
    drag({60, 60}, {90, 90});
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(strokes().size(), 1u);
    QTest::keyClick(&view, Qt::Key_Z);  // Z alone is not undo
    EXPECT_EQ(strokes().size(), 1u);

    QTest::keyClick(&view, Qt::Key_Escape);
    QTest::mouseClick(&view, Qt::RightButton, {}, {20, 20});
    EXPECT_EQ(exits, 2);
    EXPECT_EQ(strokes().size(), 1u);  // the right click drew nothing

    // Without a handler Escape does nothing and goes no further.
    view.onExitInteractive = nullptr;
    // The event is built by hand so that its accepted flag can be read afterwards. Qt passes a key
    // event that a widget ignores on to its parent, so acceptance is what stops it here.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &escape);
    EXPECT_TRUE(escape.isAccepted());
}

TEST_F(OverlayContentViewTest, WithTheEngineGoneEventsAndDrawingDoNothing) {
    p.engine->setMode(Mode::pen);
    // The fixture still holds the engine, so its ink and zoom can be read to show that the view's
    // events no longer reach it.
    view.bind(nullptr);
    drag({10, 10}, {50, 50});
    EXPECT_TRUE(strokes().empty());
    p.engine->setMode(Mode::zoomInteract);
    QTest::mouseClick(&view, Qt::LeftButton, {}, {100, 50});
    EXPECT_EQ(p.engine->zoomState().targetFactor, 1.0);
}

bool fullyTransparent(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y))) return false;
    return true;
}

TEST_F(OverlayContentViewTest, AnEmptyStoreWithoutZoomDrawsNothing) {
    EXPECT_TRUE(fullyTransparent(drawn()));
    // Interactive mode alone must not dim anything: at factor 1 no part of the view lies outside
    // the region.
    view.setInteractive(true);
    EXPECT_TRUE(fullyTransparent(drawn()));
}

TEST_F(OverlayContentViewTest, TheOnAirOutlineCarriesTheFactorAndDimsOutsideWhileInteractive) {
    p.engine->punchIn({0.5, 0.5});
    p.settleZoom();
    // The region is (100, 50) – (300, 150) at factor 2.
    QImage image = drawn();
    // The middle of the region's top edge. At factor 2 the region is 400 / 2 by 200 / 2 pixels
    // around (200, 100), which puts its top at y = 50.
    const QRgb edge = image.pixel(200, 50);
    EXPECT_GT(qAlpha(edge), 180);
    // pixel() returns the premultiplied value, so dividing green by alpha recovers the outline's
    // own green of about 0.82.
    EXPECT_NEAR(qGreen(edge) * 255.0 / qAlpha(edge), 0.82 * 255, 12);
    EXPECT_EQ(qAlpha(image.pixel(20, 20)), 0);    // outside: not dimmed
    EXPECT_EQ(qAlpha(image.pixel(250, 120)), 0);  // inside, away from the outline and label
    // The label's capsule hangs 8 points inside the top-left corner, filled with the accent,
    // with dark text in it.
    EXPECT_EQ(qAlpha(image.pixel(110, 69)), 255);
    int dark = 0;
    for (int x = 110; x < 180; ++x)
        for (int y = 58; y < 78; ++y) dark += qGreen(image.pixel(x, y)) < 100 ? 1 : 0;
    EXPECT_GT(dark, 20);
    EXPECT_EQ(OverlayContentView::zoomLabel(2.0), QStringLiteral("2.0× on air"));
    EXPECT_EQ(OverlayContentView::zoomLabel(1.4190675485932571), QStringLiteral("1.4× on air"));

    view.setInteractive(true);
    image = drawn();
    // An alpha of 64 is a quarter of 255 (63.75), with one level allowed for rounding.
    EXPECT_NEAR(qAlpha(image.pixel(20, 20)), 64, 1);
    EXPECT_NEAR(qAlpha(image.pixel(390, 190)), 64, 1);
    EXPECT_EQ(qAlpha(image.pixel(250, 120)), 0);
}

TEST_F(OverlayContentViewTest, InkIsDrawnAtTheViewsSize) {
    p.engine->setMode(Mode::pen);
    p.engine->setInkColor({1, 0, 0});
    drag({40, 100}, {360, 100});
    const QImage image = drawn();
    EXPECT_GT(qAlpha(image.pixel(200, 100)), 100);
    // For pure red in premultiplied form, the red channel equals alpha whatever the opacity of the
    // stroke.
    EXPECT_EQ(qRed(image.pixel(200, 100)), qAlpha(image.pixel(200, 100)));
    EXPECT_EQ(qAlpha(image.pixel(200, 20)), 0);
}

}  // namespace
}  // namespace qm
