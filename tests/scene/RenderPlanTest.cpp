/*
 * Checks how a MixerScene is turned into a RenderPlan for one instant. renderPlan() drops hidden
 * layers, sorts the rest by rising zOrder, applies each layer's animation at the time in its first
 * argument and multiplies the opacity by its second. The vertical design plays no part, and the
 * scene is left unchanged. Tests that index into the plan rely on equal zOrder values keeping the
 * scene's order.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "scene/MixerScene.h"

namespace qm {
namespace {

LayerState layer(std::string source, std::int64_t zOrder, bool hidden = false) {
    LayerState l(std::move(source));
    l.zOrder = zOrder;
    l.hidden = hidden;
    return l;
}

std::vector<std::string> drawOrder(const RenderPlan& plan) {
    std::vector<std::string> sources;
    for (const auto& l : plan.layers) sources.push_back(l.sourceID);
    return sources;
}

TEST(RenderPlan, VisibleLayersSortedStablyByZOrder) {
    using Sources = std::vector<std::string>;
    // Ties keep their list order: zOrder 0, -1, 0 gives below, zero, zero2, which an unstable sort
    // could break. The INT64_MAX and INT64_MIN row guards against comparing by subtraction,
    // because that difference overflows.
    const struct {
        std::vector<LayerState> layers;
        Sources expected;
    } cases[] = {
        {{}, {}},
        {{layer("a", 0, true), layer("b", 5, true)}, {}},
        {{layer("two", 2), layer("zero", 0), layer("one", 1)}, {"zero", "one", "two"}},
        {{layer("first", 0), layer("second", 0)}, {"first", "second"}},
        {{layer("zero", 0), layer("below", -1), layer("zero2", 0)}, {"below", "zero", "zero2"}},
        {{layer("top", 9, true), layer("a", 1), layer("hidden", -9, true)}, {"a"}},
        {{layer("max", INT64_MAX), layer("min", INT64_MIN), layer("mid", 0)},
         {"min", "mid", "max"}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        MixerScene scene;
        scene.layers = cases[i].layers;
        EXPECT_EQ(drawOrder(scene.renderPlan(0, 1)), cases[i].expected);
    }
}

TEST(RenderPlan, CopiesTheRenderFieldsAndNothingElse) {
    LayerState l("cam");
    l.cropRect = {{0.1, 0.1}, {0.5, 0.5}};
    l.keyMode = KeyMode::personSegmentation;
    l.maskPolygons = {{{0, 0}, {1, 0}, {0, 1}}};
    l.cornerPin = CornerPin{{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    l.videoFilters = {VideoFilterConfig::make(VideoFilterKind::hue)};
    l.rotation = 0.3f;
    MixerScene scene;
    scene.layers = {l};
    // This layer must not turn up in the plan, which is why its size is checked to be 1.
    scene.verticalLayers = std::vector{LayerState("vertical-only")};
    // The layer has no animation set, so an instant as late as 100 must leave its rotation at
    // exactly 0.3f.
    const RenderPlan plan = scene.renderPlan(100, 1);
    ASSERT_EQ(plan.layers.size(), 1u);
    const RenderLayer& r = plan.layers[0];
    EXPECT_EQ(r.id, l.id);
    EXPECT_EQ(r.sourceID, "cam");
    EXPECT_EQ(r.cropRect, l.cropRect);
    EXPECT_EQ(r.keyMode, KeyMode::personSegmentation);
    EXPECT_EQ(r.maskPolygons, l.maskPolygons);
    EXPECT_EQ(r.cornerPin, l.cornerPin);
    EXPECT_EQ(r.videoFilters, l.videoFilters);
    EXPECT_EQ(r.rotation, 0.3f);
}

TEST(RenderPlan, OpacityFactorIsMultipliedAfterTheAnimationAndNotClamped) {
    LayerState plain("a");
    plain.opacity = 0.8f;
    LayerState gone("b");
    // The plan is taken at 11, past this exit. The layer is then at opacity 0 but still listed,
    // unlike a hidden layer, which is removed.
    gone.animation.exitAt = 10;
    MixerScene scene;
    scene.layers = {plain, gone};
    for (float f : {0.5f, 1.5f}) {
        SCOPED_TRACE(f);
        const RenderPlan plan = scene.renderPlan(11, f);
        ASSERT_EQ(plan.layers.size(), 2u);
        // With a factor of 1.5 the result is 0.8 * 1.5 = 1.2, which has to come through above 1.
        EXPECT_FLOAT_EQ(plan.layers[0].opacity, 0.8f * f);
        EXPECT_EQ(plan.layers[1].opacity, 0);
    }
}

TEST(RenderPlan, AnimationsApplyAtTheGivenInstant) {
    LayerState entering("in");
    entering.animation.enter = LayerAnimation::Move::fade;
    entering.animation.enterAt = 10;
    LayerState spinning("spin");
    spinning.animation.kind = LayerAnimation::Kind::rotateCW;
    LayerState popping("pop");
    popping.animation.enter = LayerAnimation::Move::pop;
    popping.animation.enterAt = 50;
    MixerScene scene;
    scene.layers = {entering, spinning, popping};

    const RenderPlan early = scene.renderPlan(9.9, 1);
    const RenderPlan mid = scene.renderPlan(10.175, 1);
    EXPECT_EQ(early.layers[0].opacity, 0);
    EXPECT_NEAR(mid.layers[0].opacity, 0.875f, 1e-5);
    // A tenth of a turn per unit of time gives about 6.39 radians here, just over a full turn of
    // 6.28, so the angle is not wrapped back to the start.
    EXPECT_NEAR(mid.layers[1].rotation, 10.175 * 2 * std::numbers::pi * 0.1, 1e-4);
    // The entrance at 50 is still ahead, so the pop layer waits in its starting pose: almost no
    // width, yet opacity 0.6. A waiting fade is at opacity 0 instead, as the early plan shows.
    EXPECT_NEAR(mid.layers[2].size.width, 0.001, 1e-12);
    EXPECT_NEAR(mid.layers[2].opacity, 0.6f, 1e-6);
    // Fields the animation does not touch are the same at every instant.
    EXPECT_EQ(early.layers[1].center, mid.layers[1].center);
    EXPECT_EQ(early.layers[1].size, mid.layers[1].size);
    EXPECT_EQ(early.layers[1].opacity, mid.layers[1].opacity);
    // The scene itself is untouched.
    EXPECT_EQ(scene.layers[0], entering);
}

}  // namespace
}  // namespace qm
