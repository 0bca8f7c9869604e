/*
 * Checks how LayerAnimation is stored as JSON and how it changes a layer at a given time. The
 * evaluation tests mostly build an animation with entering() or looping(), run it through
 * applied() on a fresh sample layer, and compare the result with values worked out by hand. Enter
 * and exit moves are timed from their own start, while looping motion depends on the clock value
 * itself. Opacity effects multiply the layer's own opacity, so expected values start from 0.8.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "SceneFixtures.h"
#include "scene/LayerAnimation.h"
#include "scene/LayerState.h"
#include "scene/RenderLayer.h"

namespace qm {
namespace {

using Kind = LayerAnimation::Kind;
using Move = LayerAnimation::Move;
using test::failsToDecode;

RenderLayer sampleLayer() {
    LayerState state("s");
    state.center = {0.4, 0.6};
    state.size = {0.5, 0.25};
    state.rotation = 0.1f;
    state.opacity = 0.8f;
    return RenderLayer(state);
}

// Works on a new layer each time, so results for different times never build on one another.
RenderLayer applied(const LayerAnimation& animation, double t) {
    RenderLayer layer = sampleLayer();
    animation.apply(layer, t);
    return layer;
}

LayerAnimation entering(Move move, double at, double duration = 0.35) {
    LayerAnimation a;
    a.enter = move;
    a.enterAt = at;
    a.enterDuration = duration;
    return a;
}

LayerAnimation looping(Kind kind, double speed = 1) {
    LayerAnimation a;
    a.kind = kind;
    a.speed = speed;
    return a;
}

TEST(LayerAnimationJson, DefaultsAndStrictRawValues) {
    EXPECT_EQ(Json::object().get<LayerAnimation>(), LayerAnimation{});
    const Json written = LayerAnimation{};
    // Without the two optional start times, six keys remain: kind, speed, enter, exit and the two
    // durations.
    EXPECT_EQ(written.size(), 6u);
    EXPECT_FALSE(written.contains("enterAt") || written.contains("exitAt"));
    EXPECT_EQ(written["kind"], "none");

    LayerAnimation full = entering(Move::slideBottom, 12.5, 0.6);
    full.kind = Kind::rotateCCW;
    full.speed = 0.5;
    full.exit = Move::pop;
    full.exitAt = 30;
    EXPECT_EQ(Json(full).get<LayerAnimation>(), full);

    const struct {
        const char* json;
        bool fails;
    } cases[] = {
        {R"({"kind": "spin"})", true},
        {R"({"kind": "Fade"})", true},
        {R"({"enter": "slideUp"})", true},
        {R"({"exit": 3})", true},
        {R"({"speed": "fast"})", true},
        {R"({"kind": null, "speed": null, "enterAt": null, "other": 1})", false},
        {R"("fade")", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(failsToDecode<LayerAnimation>(Json::parse(c.json)), c.fails);
    }
    for (Kind k : LayerAnimation::allKinds)
        EXPECT_EQ(layerAnimationKindFromRawValue(rawValue(k)), k);
    for (Move m : LayerAnimation::allMoves)
        EXPECT_EQ(layerAnimationMoveFromRawValue(rawValue(m)), m);
}

TEST(LayerAnimationEvaluation, DefaultAnimationChangesNothing) {
    for (double t : {0.0, 1.0, 1e6, -5.0}) {
        const RenderLayer layer = applied(LayerAnimation{}, t);
        const RenderLayer original = sampleLayer();
        EXPECT_EQ(layer.center, original.center);
        EXPECT_EQ(layer.size, original.size);
        EXPECT_EQ(layer.rotation, original.rotation);
        EXPECT_EQ(layer.opacity, original.opacity);
    }
}

TEST(LayerAnimationEvaluation, EnterFadeFollowsTheCubicLanding) {
    const auto fade = entering(Move::fade, 10);
    const struct {
        double t;
        float factor;
    } cases[] = {{9.9, 0}, {10.0, 0}, {10.175, 0.875f}, {10.35, 1}, {50, 1}};
    // The factor is 1 - (1 - p)³, where p is the part of the duration that has passed. At 10.175
    // half of 0.35 s is over, so it is 1 - 0.125 = 0.875. Before the start the layer is already
    // invisible.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(applied(fade, c.t).opacity, 0.8f * c.factor, 1e-5);
    }
    // A zero duration counts as 0.05 s: halfway at 10.025.
    EXPECT_NEAR(applied(entering(Move::fade, 10, 0), 10.025).opacity, 0.8f * 0.875f, 1e-5);
    EXPECT_NEAR(applied(entering(Move::fade, 10, NAN), 10.025).opacity, 0.8f * 0.875f, 1e-5);
}

TEST(LayerAnimationEvaluation, MovesAtFullAmount) {
    // Time 5 is before the entry at 10, so the move applies in full. The size shrinks to a
    // thousandth instead of zero, and the opacity falls to 0.6 of its value.
    const RenderLayer pop = applied(entering(Move::pop, 10), 5);
    EXPECT_NEAR(pop.size.width, 0.5 * 0.001, 1e-12);
    EXPECT_NEAR(pop.size.height, 0.25 * 0.001, 1e-12);
    EXPECT_NEAR(pop.opacity, 0.8f * 0.6f, 1e-6);
    EXPECT_EQ(pop.center, sampleLayer().center);

    // The distances equal 0.5 plus the layer's own size: 0.5 + 0.5 = 1.0 across and 0.5 + 0.25 =
    // 0.75 down. This puts the whole layer outside 0..1; sliding left, for example, its right edge
    // ends at -0.6 + 0.25 = -0.35.
    const struct {
        Move move;
        Point center;
    } slides[] = {
        {Move::slideLeft, {0.4 - 1.0, 0.6}},
        {Move::slideRight, {0.4 + 1.0, 0.6}},
        {Move::slideTop, {0.4, 0.6 - 0.75}},
        {Move::slideBottom, {0.4, 0.6 + 0.75}},
    };
    for (const auto& c : slides) {
        SCOPED_TRACE(rawValue(c.move));
        RenderLayer layer = sampleLayer();
        LayerAnimation::applyMove(c.move, layer, 1);
        EXPECT_NEAR(layer.center.x, c.center.x, 1e-12);
        EXPECT_NEAR(layer.center.y, c.center.y, 1e-12);
        // Amounts beyond 0..1 are clamped.
        RenderLayer beyond = sampleLayer();
        LayerAnimation::applyMove(c.move, beyond, 7);
        EXPECT_EQ(beyond.center, layer.center);
    }
}

TEST(LayerAnimationEvaluation, ExitHidesTheLayerOnceFinished) {
    LayerAnimation leaving;
    leaving.exitAt = 20;
    leaving.exitDuration = 0.3;
    EXPECT_EQ(applied(leaving, 20.2).opacity, 0.8f);  // exit `none` does nothing meanwhile
    // Once the duration has passed the layer is hidden, even with no exit move chosen.
    EXPECT_EQ(applied(leaving, 20.3).opacity, 0);
    EXPECT_EQ(applied(leaving, 19).opacity, 0.8f);

    leaving.exit = Move::slideRight;
    // An exit starts slowly, with the cube of the elapsed part: halfway gives 0.5³ = 0.125 of the
    // full distance of 1.0.
    EXPECT_NEAR(applied(leaving, 20.15).center.x, 0.4 + 0.125 * 1.0, 1e-9);
    EXPECT_EQ(applied(leaving, 25).opacity, 0);
}

TEST(LayerAnimationEvaluation, LoopingMotionRunsOnTheAbsoluteClock) {
    // At speed 1 a fade cycle lasts 5 s, starting invisible at time 0 and reaching full opacity at
    // 2.5.
    EXPECT_NEAR(applied(looping(Kind::fade), 0).opacity, 0, 1e-7);
    EXPECT_NEAR(applied(looping(Kind::fade), 2.5).opacity, 0.8f, 1e-6);
    // Speed 0, negative or not a number runs at 0.05: one fade cycle every 100 s.
    for (double speed : {0.0, -3.0, double(NAN)}) {
        SCOPED_TRACE(speed);
        EXPECT_NEAR(applied(looping(Kind::fade, speed), 50).opacity, 0.8f, 1e-5);
    }
    const double quarterTurn = std::numbers::pi / 2;
    // A full turn takes 10 s, so 2.5 s is a quarter. Clockwise adds to the rotation the layer
    // already has.
    EXPECT_NEAR(applied(looping(Kind::rotateCW), 2.5).rotation, 0.1 + quarterTurn, 1e-5);
    EXPECT_NEAR(applied(looping(Kind::rotateCCW), 2.5).rotation, 0.1 - quarterTurn, 1e-5);

    const RenderLayer jitter = applied(looping(Kind::jitter), 1);
    // The jitter phase is 6 per second at speed 1. The weights 0.6 and 0.4 add up to 1, so neither
    // coordinate strays more than 0.012 from its place.
    const double a = 6;
    EXPECT_NEAR(jitter.center.x, 0.4 + 0.012 * (0.6 * std::sin(a) + 0.4 * std::sin(1.7 * a + 1.3)),
                1e-12);
    EXPECT_NEAR(jitter.center.y,
                0.6 + 0.012 * (0.4 * std::sin(2.3 * a + 0.7) + 0.6 * std::cos(1.3 * a)), 1e-12);
    EXPECT_NEAR(jitter.rotation, 0.1 + 0.025 * std::sin(0.9 * a), 1e-6);
}

TEST(LayerAnimationEvaluation, EnterExitAndLoopCombineInOrder) {
    LayerAnimation a = entering(Move::fade, 10);
    a.exit = Move::fade;
    a.exitAt = 10;
    a.exitDuration = 1;
    a.kind = Kind::fade;
    // At t = 10.175: enter 0.875, exit 1 - 0.175^3, loop (1 - cos(2π·0.2·10.175)) / 2.
    const double expected = 0.8 * 0.875 * (1 - std::pow(0.175, 3)) *
                            (1 - std::cos(10.175 * 2 * std::numbers::pi * 0.2)) / 2;
    // The three factors multiply: 0.8 × 0.875 × 0.9946 × 0.0120 is about 0.0084.
    EXPECT_NEAR(applied(a, 10.175).opacity, expected, 1e-5);
}

}  // namespace
}  // namespace qm
