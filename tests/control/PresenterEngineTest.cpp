/*
 * Drives the presenter engine on plain values, without a compositor. Commands such as stepping,
 * punching in, panning and following set a target factor and centre; ticks then move the current
 * values towards them by an exponential weight, and applying a plan narrows the crop of the
 * target's layers and adds ink above them. The tests pass the time in themselves, so each
 * smoothing step has an exact expected value. Checks on target values need no tick, while checks
 * on the zoom window settle the engine first.
 */
#include <gtest/gtest.h>

#include "TempDir.h"
#include "control/presenter/InkStore.h"
#include "control/presenter/PresenterEngine.h"

namespace qm {
namespace {

constexpr double kTolerance = 1e-9;

void expectPoint(Point actual, Point expected) {
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
}

// The assertion on an empty optional leaves only this helper, before the value is read; the
// calling test goes on.
void expectRect(const std::optional<Rect>& actual, Rect expected) {
    ASSERT_TRUE(actual);
    EXPECT_NEAR(actual->minX(), expected.minX(), kTolerance);
    EXPECT_NEAR(actual->minY(), expected.minY(), kTolerance);
    EXPECT_NEAR(actual->width(), expected.width(), kTolerance);
    EXPECT_NEAR(actual->height(), expected.height(), kTolerance);
}

// Brings the current values onto the targets with long ticks.
void settle(PresenterEngine& engine, double& now) {
    // A tick of 0.2 s counts as 0.1 s, so each leaves about 37 % of the distance and 200 of them
    // leave nothing measurable. The caller's time is advanced too, so that later ticks never run
    // backwards.
    for (int i = 0; i < 200; ++i) engine.tick(now += 0.2);
}

TEST(PresenterEngine, SmoothingWeightsAndTheSnap) {
    struct Row {
        const char* name;
        double dt;  // after a first tick at 100 s
        double weight;
    };
    // The weight is 1 - exp(-10 * dt) with dt held to 0.1 s at most. The half-second pause
    // therefore expects 1 - exp(-1) = 0.632, the same as the 0.1 s row, and not 1 - exp(-5) =
    // 0.993.
    const Row rows[] = {
        {"one frame", 1.0 / 60, 1 - std::exp(-10.0 / 60)},
        {"a pause moves by the 0.1 s weight", 0.5, 0.6321205588285577},
        {"just within 0.1 s", 0.1, 1 - std::exp(-1.0)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PresenterEngine engine;
        engine.stepZoom(4);
        // Punching in keeps the factor of 4, as it is already above 1, and only moves the target
        // centre.
        engine.punchIn({0.9, 0.1});
        engine.tick(100);  // the first tick, whatever the time: the 1/60 s weight
        const auto first = engine.zoomState();
        // The weight 0.1535 is 1 - exp(-1/6). The factor covers that share of the way from 1 to 4
        // and reaches about 1.46; the centre goes from 0.5 towards 0.9 and reaches about 0.561.
        EXPECT_NEAR(first.currentFactor, 1 + 3 * 0.15351827510938587, kTolerance);
        EXPECT_NEAR(first.currentCenter.x, 0.5 + 0.4 * 0.15351827510938587, kTolerance);
        engine.tick(100 + row.dt);
        const auto next = engine.zoomState();
        EXPECT_NEAR(next.currentFactor,
                    first.currentFactor + (4 - first.currentFactor) * row.weight, 1e-9);
        EXPECT_NEAR(next.currentCenter.y,
                    first.currentCenter.y + (0.1 - first.currentCenter.y) * row.weight, 1e-9);
    }

    // Closer than 0.002 the factor lands exactly on its target; the centre is never snapped.
    PresenterEngine engine;
    engine.stepZoom(2);
    // The centre starts only 1e-7 from its target, far inside 0.002, so a snap applied to it as
    // well would make the last check fail at once.
    engine.punchIn({0.5000001, 0.5});
    double now = 10;
    for (int i = 0; i < 120; ++i) {
        engine.tick(now += 1.0 / 60);
        // The gap starts at 1 and shrinks by exp(-1/6) a tick, so it passes below 0.002 at about
        // the 38th tick. From there it has to read exactly 0; a value in between means the snap
        // was missed.
        const double left = 2 - engine.zoomState().currentFactor;
        EXPECT_TRUE(left == 0 || left >= 0.002) << left;
    }
    EXPECT_EQ(engine.zoomState().currentFactor, 2);
    EXPECT_NE(engine.zoomState().currentCenter.x, 0.5000001);
}

TEST(PresenterEngine, ZoomCommandsClampAndRecentre) {
    PresenterEngine engine;
    // The second argument is the logarithm of the change: exp(-3) falls below 1 and is held at 1,
    // exp(5) is about 148 and is held at 8. Arriving at 1 also drops the anchor and puts the
    // centre back in the middle.
    engine.zoom(Point{0.2, 0.2}, -3);
    EXPECT_EQ(engine.zoomState().targetFactor, 1);
    expectPoint(engine.zoomState().targetCenter, {0.5, 0.5});
    engine.zoom(std::nullopt, 5);
    EXPECT_EQ(engine.zoomState().targetFactor, 8);
    engine.stepZoom(PresenterEngine::kStepIn);
    EXPECT_EQ(engine.zoomState().targetFactor, 8);

    PresenterEngine stepped;
    stepped.stepZoom(1.2);
    stepped.punchIn({0.3, 0.3});  // already above 1: keeps 1.2
    EXPECT_NEAR(stepped.zoomState().targetFactor, 1.2, kTolerance);
    // Stepping out from 1.2 ends at exactly 1, which gives up the punched centre of 0.3 as well.
    stepped.stepZoom(PresenterEngine::kStepOut);
    EXPECT_EQ(stepped.zoomState().targetFactor, 1.0);
    expectPoint(stepped.zoomState().targetCenter, {0.5, 0.5});

    // Zooming around an anchor keeps it in place.
    PresenterEngine anchored;
    // The centre moves to 0.8 - (0.8 - 0.5) / 2 = 0.65. The window then spans 0.4 to 0.9, and the
    // anchor still sits at 80 % of its width, as it did before the zoom.
    anchored.zoom(Point{0.8, 0.5}, std::log(2.0));
    expectPoint(anchored.zoomState().targetCenter, {0.65, 0.5});
    EXPECT_NEAR(anchored.zoomState().targetFactor, 2, kTolerance);

    PresenterEngine punched;
    punched.punchIn({0.9, 1.2});
    EXPECT_EQ(punched.zoomState().targetFactor, 2.0);
    expectPoint(punched.zoomState().targetCenter, {0.9, 1.2});  // not clamped
}

TEST(PresenterEngine, ClearingTheTargetResetsTheFactorsAtOnceAndKeepsTheCentres) {
    PresenterEngine engine;
    double now = 1;
    engine.setTarget("display:1", 1, "Display");
    engine.punchIn({0.25, 0.75});
    settle(engine, now);
    // No tick follows, so the current factor has to jump to 1 here instead of easing back.
    engine.setTarget(std::nullopt, std::nullopt, std::nullopt);
    const auto state = engine.zoomState();
    EXPECT_EQ(state.currentFactor, 1);
    EXPECT_EQ(state.targetFactor, 1);
    expectPoint(state.targetCenter, {0.25, 0.75});
    EXPECT_NEAR(state.currentCenter.x, 0.25, 1e-6);
    EXPECT_FALSE(engine.zoomRect());
}

TEST(PresenterEngine, WindowAndCropOfTheTargetLayer) {
    PresenterEngine engine;
    double now = 1;
    engine.setTarget("display:1", 1, "Display");
    engine.stepZoom(4);
    engine.punchIn({0.95, 0.05});
    settle(engine, now);
    // A factor of 4 shows a window of 0.25. Around x = 0.95 it would reach from 0.825 to 1.075, so
    // it is pushed back to start at 0.75; around y = 0.05 it is pushed down to 0. The limit
    // applies to the window, while the centre keeps its value.
    expectRect(engine.zoomRect(), {{0.75, 0}, {0.25, 0.25}});

    PresenterEngine halved;
    halved.setTarget("display:1", 1, "Display");
    halved.stepZoom(2);
    settle(halved, now);
    RenderPlan plan;
    RenderLayer target;
    target.sourceID = "display:1";
    target.cropRect = {{0.1, 0.1}, {0.8, 0.8}};
    RenderLayer other;
    other.sourceID = "camera:1";
    plan.layers = {other, target};
    const RenderPlan applied = halved.apply(plan);
    ASSERT_EQ(applied.layers.size(), 2u);
    // The zoom window is taken within the layer's own crop: it starts at 0.25 and is 0.5 wide,
    // which gives 0.1 + 0.25 * 0.8 = 0.3 and 0.5 * 0.8 = 0.4.
    expectRect(applied.layers[1].cropRect, {{0.3, 0.3}, {0.4, 0.4}});
    EXPECT_EQ(applied.layers[0].cropRect, other.cropRect);
}

TEST(PresenterEngine, ApplyLeavesOtherPlansAloneAndPutsInkAboveEveryTargetLayer) {
    auto ink = std::make_shared<InkStore>();
    PresenterEngine engine;
    engine.setInkStore(ink);
    engine.setTarget("display:1", 1, "Display");
    RenderLayer target;
    target.sourceID = "display:1";
    target.cropRect = {{0.1, 0.2}, {0.5, 0.5}};
    target.borderWidth = 4;
    target.shadowOpacity = 0.5f;
    target.backgroundBlur = 3;
    target.keyMode = KeyMode::chroma;
    target.videoFilters.resize(2);
    RenderLayer camera;
    camera.sourceID = "camera:1";
    RenderPlan plan;
    plan.layers = {target, camera, target};

    // Neither zoom nor ink: unchanged.
    EXPECT_EQ(engine.apply(plan).layers.size(), 3u);
    // A spotlight without any stroke is enough to make the engine add ink layers.
    ink->setSpotlight(InkSpotlight{});
    RenderPlan withoutTarget;
    withoutTarget.layers = {camera};
    EXPECT_EQ(engine.apply(withoutTarget).layers.size(), 1u);

    // Each target layer gets its own ink directly above it, so the camera still covers the first
    // pair. The ink copies the crop and id of its target but none of the border, shadow, blur, key
    // or filters, which stay on the target alone.
    const RenderPlan inked = engine.apply(plan);
    ASSERT_EQ(inked.layers.size(), 5u);
    const std::vector<std::string> order = {"display:1", "presenter:ink", "camera:1", "display:1",
                                            "presenter:ink"};
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(inked.layers[i].sourceID, order[i]);
    const RenderLayer& layer = inked.layers[1];
    EXPECT_EQ(layer.cropRect, target.cropRect);  // factor 1: crop untouched
    EXPECT_TRUE(layer.videoFilters.empty());
    EXPECT_EQ(layer.keyMode, KeyMode::none);
    EXPECT_EQ(layer.borderWidth, 0);
    EXPECT_EQ(layer.shadowOpacity, 0);
    EXPECT_EQ(layer.backgroundBlur, 0);
    EXPECT_EQ(layer.id, target.id);
    EXPECT_EQ(inked.layers[0].videoFilters.size(), 2u);
    EXPECT_EQ(inked.layers[0].borderWidth, 4);
}

TEST(PresenterEngine, PanAndFollowMoveTheTargetCentre) {
    struct Row {
        const char* name;
        double factor;
        Point start;
        Point pointer;  // follow
        Point expected;
    };
    // At a factor of 2 the pointer may stray 0.14 from the centre, which is 28 % of the window's
    // width of 0.5. Beyond that the centre moves just far enough to bring the pointer to the
    // band's edge: 0.9 - 0.14 = 0.76. At the top this gives 0.14, although the window around it
    // would reach past the frame.
    const Row rows[] = {
        {"inside the band", 2, {0.5, 0.5}, {0.6, 0.4}, {0.5, 0.5}},
        {"past the right edge of the band", 2, {0.5, 0.5}, {0.9, 0.5}, {0.76, 0.5}},
        {"past the top", 2, {0.5, 0.5}, {0.5, 0.0}, {0.5, 0.14}},
        {"not zoomed", 1.0005, {0.5, 0.5}, {0.99, 0.5}, {0.5, 0.5}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PresenterEngine engine;
        engine.stepZoom(row.factor);
        engine.follow(row.pointer);
        expectPoint(engine.zoomState().targetCenter, row.expected);
    }

    PresenterEngine flat;
    // A pan at exactly 1 does nothing, but 1.0005 already pans, although following treats that
    // factor as not zoomed.
    flat.pan(0.2, 0.2);
    expectPoint(flat.zoomState().targetCenter, {0.5, 0.5});
    PresenterEngine barely;
    barely.stepZoom(1.0005);
    barely.pan(0.2, -0.1);
    // The centre moves against the drag, by the distance divided by the factor. A large drag stops
    // at the frame's edges, each axis held to 0 to 1.
    expectPoint(barely.zoomState().targetCenter, {0.5 - 0.2 / 1.0005, 0.5 + 0.1 / 1.0005});
    barely.pan(-5, 5);
    expectPoint(barely.zoomState().targetCenter, {1, 0});
}

TEST(PresenterEngine, InkWidthsAndTheFollowSetting) {
    test::TempDir dir;
    Settings settings(dir / "preferences.json");
    EXPECT_TRUE(PresenterEngine::followEnabled(settings));
    // A stored value of another type counts as unset, so the default of true applies.
    settings.setString(PresenterEngine::kFollowKey, "no");
    EXPECT_TRUE(PresenterEngine::followEnabled(settings));
    settings.setBool(PresenterEngine::kFollowKey, false);
    EXPECT_FALSE(PresenterEngine::followEnabled(settings));

    PresenterEngine engine;
    EXPECT_DOUBLE_EQ(engine.inkWidth(InkStroke::Tool::highlighter), 0.026);
    engine.setInkWidthIndex(2);
    EXPECT_DOUBLE_EQ(engine.inkWidth(InkStroke::Tool::pen), 0.006 * 1.8);
    // An index past the end gives the same scale of 1.8 as index 2.
    engine.setInkWidthIndex(7);
    EXPECT_DOUBLE_EQ(engine.inkWidth(InkStroke::Tool::rect), 0.007 * 1.8);
    engine.setInkWidthIndex(0);
    EXPECT_DOUBLE_EQ(engine.inkWidth(InkStroke::Tool::laser), 0.008 * 0.6);
    EXPECT_EQ(PresenterEngine::toolOf(PresenterEngine::Mode::arrow), InkStroke::Tool::arrow);
    // The spotlight is a mode that draws no stroke, so it has no tool and the result is empty.
    EXPECT_FALSE(PresenterEngine::toolOf(PresenterEngine::Mode::spotlight));
}

}  // namespace
}  // namespace qm
