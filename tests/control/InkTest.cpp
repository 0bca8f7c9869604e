/*
 * Tests ink from the single stroke up to the source that publishes it as pixel buffers. Strokes
 * are drawn on a transparent canvas, and the alpha of chosen pixels tells whether, how strongly
 * and how widely they were painted. The store tests begin a stroke as a draft, commit it with an
 * end time and ask for the live strokes at later times, which are plain numbers passed in. The
 * source tests use a clock moved by hand, except for the last one, which runs on real time.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "LockedManualMainQueue.h"
#include "QtEvents.h"
#include "control/presenter/AnnotationSource.h"
#include "control/presenter/InkDrawing.h"
#include "control/presenter/InkStore.h"

namespace qm {
namespace {

// Points are fractions of the canvas and line widths are fractions of its height: (0.5, 0.5) is
// pixel (100, 50), and a base width of 0.05 is 5 pixels.
constexpr int kW = 200, kH = 100;
const InkColor kRed{1, 0, 0};

InkStroke stroke(InkStroke::Tool tool, std::vector<InkPoint> points, double baseWidth = 0.05) {
    InkStroke s;
    s.tool = tool;
    s.color = kRed;
    s.baseWidth = baseWidth;
    s.points = std::move(points);
    return s;
}

// Starts out fully transparent, so any alpha found later was drawn.
QImage canvas(int w = kW, int h = kH) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Draws one stroke by itself, without a store, so neither fading nor removal by the store plays a
// part.
QImage drawn(const InkStroke& s, double now = 0, double alpha = 1) {
    QImage image = canvas();
    QPainter painter(&image);
    prepareInkPainter(painter);
    drawInkStroke(s, painter, kW, kH, now, alpha);
    return image;
}

QImage layer(InkStore& store, double now, int w = kW, int h = kH) {
    QImage image = canvas(w, h);
    QPainter painter(&image);
    prepareInkPainter(painter);
    drawInkLayer(store, painter, w, h, now);
    return image;
}

int alphaAt(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)); }

bool transparent(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (alphaAt(image, x, y)) return false;
    return true;
}

// Covered pixels of column x (or of row y when `row`), counting half-covered edges as half.
double coverage(const QImage& image, int at, bool row = false) {
    double sum = 0;
    const int n = row ? image.width() : image.height();
    // The strongest alpha on the line counts as full coverage. That way a dimmed stroke still
    // measures its true width: with a peak of 115, a pixel of 115 counts as 1.
    int peak = 0;
    for (int i = 0; i < n; ++i)
        peak = std::max(peak, row ? alphaAt(image, i, at) : alphaAt(image, at, i));
    for (int i = 0; i < n; ++i)
        sum += double(row ? alphaAt(image, i, at) : alphaAt(image, at, i)) / peak;
    return sum;
}

// A horizontal pen line across the middle, committed at `endedAt`.
InkStroke committedLine(double endedAt) {
    auto s = stroke(InkStroke::Tool::pen, {{0.1, 0.5, 1, endedAt}, {0.9, 0.5, 1, endedAt}});
    s.endedAt = endedAt;
    return s;
}

// With a fade time of 60 and an end at 100, the stroke is solid up to 160 and then fades over two
// seconds: half alpha, 128, at 161 and none at 162.
TEST(Ink, FinishedStrokesFadeAfterTheirTimeAndAreThenRemoved) {
    InkStore store;
    store.setFadeAfter(60);
    store.beginStroke(committedLine(100));
    store.commitDraft(100);
    struct Row {
        double now;
        int alpha;
    };
    for (const Row row : {Row{159, 255}, Row{160, 255}, Row{161, 128}, Row{162, 0}}) {
        SCOPED_TRACE(row.now);
        EXPECT_NEAR(alphaAt(layer(store, row.now), 100, 50), row.alpha, 1);
    }
    // At exactly 162 the stroke is invisible but still kept; it is removed just after.
    EXPECT_EQ(store.liveStrokes(162).size(), 1u);
    EXPECT_TRUE(store.liveStrokes(162.01).empty());

    // No fade time is set here, and the stroke stays solid however late it is drawn.
    InkStore neverFading;
    neverFading.beginStroke(committedLine(100));
    neverFading.commitDraft(100);
    EXPECT_EQ(alphaAt(layer(neverFading, 1e6), 100, 50), 255);
}

// The segment is 0.7 seconds old, half of the 1.4 seconds a laser lasts. At that age its alpha is
// 0.45 and its width 0.8 of the full 10 pixels, so 8.
TEST(Ink, LaserSegmentsDimAndThinWithAgeAndTheStrokeGoes) {
    const double now = 50;
    auto laser =
        stroke(InkStroke::Tool::laser, {{0.0, 0.5, 1, now - 0.7}, {1.0, 0.5, 1, now - 0.7}}, 0.1);
    laser.endedAt = now - 0.7;
    const QImage image = drawn(laser, now, 1);
    EXPECT_NEAR(alphaAt(image, 50, 50), 0.45 * 255, 2);
    EXPECT_NEAR(coverage(image, 50), 0.8 * 10, 1.0);  // w = 10 px

    InkStore store;
    store.beginStroke(laser);
    store.commitDraft(now - 0.7);
    // The stroke ended at 49.3, so it is 1.39 seconds old here and still live, and 1.41 seconds
    // old, and gone, in the next check.
    EXPECT_EQ(store.liveStrokes(now + 0.69).size(), 1u);
    EXPECT_TRUE(store.liveStrokes(now + 0.71).empty());
}

// A single point gives no line, arrow or box, so these tools draw nothing. The pen alone is tested
// for a dot, whose diameter follows the pressure: 10 pixels at 0.1 and the full 40 at 1.
TEST(Ink, OnePointStrokesAndNarrowBoxes) {
    for (auto tool : {InkStroke::Tool::laser, InkStroke::Tool::highlighter, InkStroke::Tool::arrow,
                      InkStroke::Tool::rect}) {
        SCOPED_TRACE(int(tool));
        EXPECT_TRUE(transparent(drawn(stroke(tool, {{0.5, 0.5, 1, 0}}))));
    }
    struct Dot {
        double pressure;
        double diameter;  // w = 0.4 × 100 = 40 px
    };
    for (const Dot dot : {Dot{0.1, 40 * 0.25}, Dot{1.0, 40.0}}) {
        SCOPED_TRACE(dot.pressure);
        const auto image = drawn(stroke(InkStroke::Tool::pen, {{0.5, 0.5, dot.pressure, 0}}, 0.4));
        EXPECT_NEAR(coverage(image, 50, true), dot.diameter, 1.0);
    }
    // A box 4 px wide with 5 px lines: the inset leaves nothing to draw.
    EXPECT_TRUE(
        transparent(drawn(stroke(InkStroke::Tool::rect, {{0.4, 0.2, 1, 0}, {0.42, 0.8, 1, 0}}))));
    EXPECT_FALSE(
        transparent(drawn(stroke(InkStroke::Tool::rect, {{0.2, 0.2, 1, 0}, {0.8, 0.8, 1, 0}}))));
    EXPECT_FALSE(
        transparent(drawn(stroke(InkStroke::Tool::arrow, {{0.2, 0.2, 1, 0}, {0.8, 0.8, 1, 0}}))));
    // The same kind of line that is otherwise visible leaves nothing when its alpha is 0.
    EXPECT_TRUE(transparent(
        drawn(stroke(InkStroke::Tool::pen, {{0.2, 0.2, 1, 0}, {0.8, 0.8, 1, 0}}), 0, 0)));
}

// At width 5 the head shrinks with the arrow, from 20 at length 200 to 5 at length 10 and 0.5 at
// length 0.5, so in these rows it is not longer than the arrow. On the long arrow it depends on
// the width: 14 for a width of 2.
TEST(Ink, ArrowHeadLengths) {
    struct Row {
        double length, w, head;
    };
    for (const Row row : {Row{10, 5, 5}, Row{0.5, 5, 0.5}, Row{200, 2, 14}, Row{200, 5, 20}}) {
        SCOPED_TRACE(row.length);
        EXPECT_DOUBLE_EQ(inkArrowHeadLength(row.length, row.w), row.head);
    }
}

// The radius is a fraction of the height: 0.14 × 1080 = 151.2 pixels. A halo reaches 1.15 times as
// far, to 173.88, and around its middle the dimming is a little over half of the full 140.
TEST(Ink, SpotlightDimsAllButItsCircle) {
    InkStore store;
    store.setSpotlight(InkSpotlight{0.5, 0.5, 0.14});
    const QImage image = layer(store, 0, 1920, 1080);
    const int cx = 960, cy = 540;
    EXPECT_EQ(alphaAt(image, cx, cy), 0);
    EXPECT_EQ(alphaAt(image, cx + 150, cy), 0);         // within 151.2
    EXPECT_NEAR(alphaAt(image, cx + 162, cy), 77, 2);   // the halo, to 173.88
    EXPECT_NEAR(alphaAt(image, cx + 176, cy), 140, 1);  // dimmed
    EXPECT_NEAR(alphaAt(image, 5, 5), 140, 1);
}

// The version stands at 1 after an undo that found nothing to drop. A begin, two moves, a commit,
// another begin and two undos then make it 8, and reading the live strokes does not raise it.
TEST(Ink, StoreEditsCountAsVersions) {
    InkStore store;
    store.undo();
    EXPECT_EQ(store.version(), 1u);
    EXPECT_FALSE(store.hasInk());
    store.beginStroke(stroke(InkStroke::Tool::arrow, {{0.1, 0.1, 1, 0}}));
    // Moves replace the end point: after two of them the arrow has two points, the start and the
    // latest end.
    store.moveEndPoint({0.5, 0.5, 1, 1});
    store.moveEndPoint({0.7, 0.6, 1, 2});
    auto live = store.liveStrokes(0);
    ASSERT_EQ(live.size(), 1u);
    ASSERT_EQ(live[0].points.size(), 2u);
    EXPECT_EQ(live[0].points[1], (InkPoint{0.7, 0.6, 1, 2}));
    store.commitDraft(3);
    store.beginStroke(stroke(InkStroke::Tool::pen, {{0.1, 0.1, 1, 0}}));
    store.undo();  // drops the draft
    ASSERT_EQ(store.liveStrokes(4).size(), 1u);
    EXPECT_EQ(store.liveStrokes(4)[0].endedAt, 3);
    store.undo();
    EXPECT_TRUE(store.liveStrokes(4).empty());
    store.moveEndPoint({0.1, 0.1, 1, 5});  // no draft: nothing, not even the version
    EXPECT_EQ(store.version(), 8u);
}

class AnnotationSourceTest : public ::testing::Test {
  protected:
    // One clock drives both the timers and the source. It is declared first because both of the
    // others take it when they are built.
    ManualHostClock clock_;
    test::LockedManualMainQueue timers_{clock_};
    AnnotationSource source_{clock_, timers_};
};

// Sizes above the limit are scaled down in proportion, 3840 by 2160 to 2880 by 1620. Odd sizes
// drop to the even number below, as 1367 does to 1366, and tiny, zero or negative ones are raised
// to 64.
TEST_F(AnnotationSourceTest, BufferSizes) {
    struct Row {
        int width, height, w, h;
    };
    for (const Row row : {Row{3840, 2160, 2880, 1620}, Row{1920, 1080, 1920, 1080},
                          Row{1367, 769, 1366, 768}, Row{1, 1, 64, 64}, Row{0, -5, 64, 64}}) {
        SCOPED_TRACE(row.width);
        source_.setBufferSize(row.width, row.height);
        EXPECT_EQ(source_.bufferSize(), (AnnotationSource::BufferSize{row.w, row.h}));
    }
    EXPECT_EQ(source_.id(), "presenter:ink");
    EXPECT_EQ(source_.kind(), SourceKind::overlay);
}

TEST_F(AnnotationSourceTest, RendersOnlyWhenTheInkChangedOrAnimates) {
    source_.setBufferSize(320, 180);
    source_.render();  // the first render always draws
    const auto first = source_.latestPixelBuffer();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width(), 320);
    source_.render();
    // Compares the buffer itself and not its pixels: an idle render must leave the very same one
    // in place.
    EXPECT_EQ(source_.latestPixelBuffer(), first);  // idle: nothing published

    source_.store()->beginStroke(committedLine(clock_.now()));
    source_.render();
    const auto inked = source_.latestPixelBuffer();
    ASSERT_NE(inked, first);
    // B, G, R, A in memory: a red line.
    const std::uint8_t* pixel = inked->row(90) + 160 * 4;
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[2], 255);
    EXPECT_EQ(pixel[3], 255);

    // A laser animates without changes.
    source_.store()->beginStroke(
        stroke(InkStroke::Tool::laser, {{0.1, 0.1, 1, clock_.now()}, {0.5, 0.5, 1, clock_.now()}}));
    source_.render();
    const auto laser = source_.latestPixelBuffer();
    // Time moves on while the store stays unchanged. The laser is then 0.1 seconds old and still
    // live, so another render has to publish a new buffer.
    clock_.advance(0.1);
    source_.render();
    EXPECT_NE(source_.latestPixelBuffer(), laser);
}

// Drives the timer by hand: runDue starts the first render, and one interval later the new stroke
// must show up in another buffer.
TEST_F(AnnotationSourceTest, TheTimerRendersEveryThirtiethOfASecondUntilStopped) {
    source_.startRenderTimer();
    EXPECT_TRUE(source_.isRunning());
    timers_.runDue();
    // Waits for the buffer, so the test does not depend on the render being finished when runDue
    // returns.
    ASSERT_TRUE(test::waitUntil([&] { return source_.latestPixelBuffer() != nullptr; }));
    const auto first = source_.latestPixelBuffer();
    source_.store()->beginStroke(committedLine(clock_.now()));
    timers_.advance(AnnotationSource::kRenderInterval);
    ASSERT_TRUE(test::waitUntil([&] { return source_.latestPixelBuffer() != first; }));
    source_.stop();
    EXPECT_FALSE(source_.isRunning());
    // Stopping must also take back the render already scheduled, not just clear the running state.
    EXPECT_EQ(timers_.pendingCount(), 0u);
}

// The same path with real time and the Qt event loop, which the test has to run itself for the
// timer to fire. The clock and queue are declared before the source because it uses both, and so
// they also outlive it.
TEST(AnnotationSourceOnTheRealClock, RendersFromTheQtMainQueue) {
    test::ensureCoreApplication();
    SteadyHostClock clock;
    QtMainQueue queue;
    AnnotationSource source(clock, queue);
    source.setBufferSize(320, 180);
    source.startRenderTimer();
    ASSERT_TRUE(
        test::processEventsUntil([&] { return source.latestPixelBuffer() != nullptr; }, 20));
    const auto blank = source.latestPixelBuffer();
    source.store()->beginStroke(committedLine(clock.now()));
    EXPECT_TRUE(test::processEventsUntil([&] { return source.latestPixelBuffer() != blank; }, 20));
    source.stop();
}

}  // namespace
}  // namespace qm
