/*
 * Checks how a layer is computed between keyframes and between two plain layer states. Keyframe
 * sampling follows a curve with a tangent at each key, limited so that values do not pass the keys
 * around them, while `interpolateLayer` and the yaw and pitch go in a straight line. Most tests
 * move only the horizontal centre, which makes the curve easy to read off as one number. The last
 * test takes sampled layers through a whole custom transition.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "switcher/CustomTransition.h"
#include "switcher/KeyframeSampling.h"
#include "switcher/LayerInterpolation.h"

namespace qm {
namespace {

// Every state has the same fixed id and source, so samples differ only in the values a test sets.
LayerState stateAt(double x, float opacity = 1) {
    LayerState s("cam");
    s.id = Uuid::parse("00000000-0000-0000-0000-000000000001").value();
    s.center = {x, 0.5};
    s.opacity = opacity;
    return s;
}

TransitionKeyframe key(double time, LayerState state, double yaw = 0) {
    return TransitionKeyframe{time, std::move(state), yaw, 0};
}

TEST(KeyframeSampling, EmptySingleAndOutsideTheKeyframes) {
    EXPECT_FALSE(sampleKeyframeLayer({}, 0.5f));
    const std::vector<TransitionKeyframe> one{key(0.5, stateAt(0.2))};
    for (float p : {0.0f, 0.5f, 1.0f}) EXPECT_EQ(sampleKeyframeLayer(one, p)->center.x, 0.2);

    // The keys are listed out of time order on purpose. Progress 0 lies before the first key at
    // 0.2 and holds 0.1, progress 1 holds 0.9, and the middle gives 0.5.
    const std::vector<TransitionKeyframe> two{key(0.8, stateAt(0.9)), key(0.2, stateAt(0.1))};
    EXPECT_EQ(sampleKeyframeLayer(two, 0.0f)->center.x, 0.1);
    EXPECT_EQ(sampleKeyframeLayer(two, 1.0f)->center.x, 0.9);
    EXPECT_DOUBLE_EQ(sampleKeyframeLayer(two, 0.5f)->center.x, 0.5);
}

TEST(KeyframeSampling, TurningPointStaysWithinItsKeyframes) {
    const std::vector<TransitionKeyframe> keys{key(0, stateAt(0)), key(0.5, stateAt(1)),
                                               key(1, stateAt(0))};
    // The value rises before this key and falls after it. A zero tangent makes the key the peak,
    // so the curve cannot swing above 1.
    EXPECT_EQ(keyframeTangent(keys, 1, CurveValue::centerX), 0);
    EXPECT_DOUBLE_EQ(sampleKeyframeLayer(keys, 0.5f)->center.x, 1);
    for (int i = 0; i <= 100; ++i) {
        const double x = sampleKeyframeLayer(keys, i / 100.0f)->center.x;
        EXPECT_GE(x, 0);
        EXPECT_LE(x, 1);
    }
}

TEST(KeyframeSampling, MonotoneRisesNeverOvershoot) {
    const std::vector<TransitionKeyframe> keys{key(0, stateAt(0)), key(0.1, stateAt(0.9)),
                                               key(1, stateAt(1))};
    const double m = keyframeTangent(keys, 1, CurveValue::centerX);
    // The slopes around the middle key are 0.9 / 0.1 = 9 and 0.1 / 0.9 ≈ 0.11. The tangent may be
    // at most three times the smaller one, about 0.33; a plain average of about 4.6 would
    // overshoot 1 and fall back.
    EXPECT_LE(m, 3 * (0.1 / 0.9) + 1e-12);
    double previous = -1;
    for (int i = 0; i <= 200; ++i) {
        const double x = sampleKeyframeLayer(keys, i / 200.0f)->center.x;
        EXPECT_GE(x, previous - 1e-12);
        EXPECT_LE(x, 1 + 1e-12);
        previous = x;
    }
}

TEST(KeyframeSampling, HoldsStandStillAndEaseIntoThem) {
    const std::vector<TransitionKeyframe> keys{key(0, stateAt(0)), key(0.4, stateAt(0.5)),
                                               key(0.6, stateAt(0.5)), key(1, stateAt(1))};
    // The keys at 0.4 and 0.6 have equal values. With zero tangents at both, the curve between
    // them is flat and the movement on either side slows into the hold.
    EXPECT_EQ(keyframeTangent(keys, 1, CurveValue::centerX), 0);
    EXPECT_EQ(keyframeTangent(keys, 2, CurveValue::centerX), 0);
    EXPECT_EQ(sampleKeyframeLayer(keys, 0.5f)->center.x, 0.5);
}

TEST(KeyframeSampling, EqualInnerTimesShowTheEarlierThenContinueFromTheLater) {
    const std::vector<TransitionKeyframe> keys{key(0, stateAt(0)), key(0.5, stateAt(0.2)),
                                               key(0.5, stateAt(0.8)), key(1, stateAt(1))};
    // Two keys share time 0.5, which makes a jump. The exact time still shows 0.2, and just after
    // it the layer continues from 0.8.
    EXPECT_NEAR(sampleKeyframeLayer(keys, 0.5f)->center.x, 0.2, 1e-9);
    EXPECT_NEAR(sampleKeyframeLayer(keys, 0.5001f)->center.x, 0.8, 1e-3);
}

TEST(KeyframeSampling, FlipNarrowsToNothingAtTheMiddleAndMasksOnlyAtRest) {
    LayerState a = stateAt(0.5), b = stateAt(0.5);
    b.flipHorizontal = true;
    a.maskMode = b.maskMode = MaskMode::exclude;
    a.maskPolygons = b.maskPolygons = {{{0, 0}, {1, 0}, {0, 1}}};
    const std::vector<TransitionKeyframe> keys{key(0, a), key(1, b)};
    // The width passes through zero as the picture turns over, and the flip flag changes at that
    // point, where the change cannot be seen.
    const auto middle = sampleKeyframeLayer(keys, 0.5f);
    EXPECT_EQ(middle->size.width, 0);
    EXPECT_TRUE(middle->flipHorizontal);
    EXPECT_FALSE(sampleKeyframeLayer(keys, 0.49f)->flipHorizontal);
    // Both keys carry the same mask, yet it is dropped while the layer is between them and returns
    // at the last key.
    EXPECT_EQ(middle->maskMode, MaskMode::none);
    EXPECT_TRUE(middle->maskPolygons.empty());
    EXPECT_EQ(sampleKeyframeLayer(keys, 1.0f)->maskMode, MaskMode::exclude);

    EXPECT_EQ(interpolateLayer(a, b, 0.5f).size.width, 0);
}

TEST(LayerInterpolation, LinearFieldsIdentityFromTheEndAndCornerPins) {
    LayerState a("a"), b("b");
    a.cropRect = {{0, 0}, {1, 1}};
    b.cropRect = {{0.5, 0.5}, {0.5, 0.5}};
    b.borderWidth = 0.1f;
    b.keyMode = KeyMode::chroma;
    const auto mid = interpolateLayer(a, b, 0.5f);
    // Id, source and key mode cannot be blended, so they come from the end state. The crop is
    // blended by origin and size: 0 to 0.5 gives 0.25, and 1 to 0.5 gives 0.75.
    EXPECT_EQ(mid.id, b.id);
    EXPECT_EQ(mid.sourceID, "b");
    EXPECT_EQ(mid.keyMode, KeyMode::chroma);
    EXPECT_EQ(mid.cropRect, (Rect{{0.25, 0.25}, {0.75, 0.75}}));
    EXPECT_FLOAT_EQ(mid.borderWidth, 0.05f);
    EXPECT_TRUE(mid.fill);
    EXPECT_FALSE(mid.cornerPin);

    const CornerPin pin{{0.2, 0.2}, {1, 0}, {0, 1}, {1, 1}};
    // A missing pin counts as the corners of the full box, so the top left starts at (0, 0) and is
    // at (0.1, 0.1) halfway.
    const auto half = interpolateCornerPin(std::nullopt, pin, 0.5f);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->topLeft, (Point{0.1, 0.1}));
    EXPECT_EQ(half->bottomRight, (Point{1, 1}));
}

TEST(KeyframeSampling, YawAndPitch) {
    EXPECT_EQ(sampleYawPitch({}, 0.5), (std::pair<double, double>{0, 0}));
    const std::vector<TransitionKeyframe> keys{key(0, stateAt(0), 0), key(1, stateAt(1), 90)};
    EXPECT_DOUBLE_EQ(sampleYawPitch(keys, 0.5).first, 45);
    // Positions outside the keys hold the nearest one and do not extrapolate.
    EXPECT_EQ(sampleYawPitch(keys, -1).first, 0);
    EXPECT_EQ(sampleYawPitch(keys, 2).first, 90);
}

TEST(CustomTransitionTrackLayers, SkipsTracksWithoutKeyframes) {
    CustomTransition t;
    // A track without keyframes has no state to draw, so it adds no layer, not even a default one.
    t.tracks = {TransitionTrack{Uuid::generate(), "a", {}},
                TransitionTrack{Uuid::generate(), "cam", {key(0, stateAt(0.3))}}};
    const auto layers = t.trackLayers(0.5f);
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].center.x, 0.3);
}

}  // namespace
}  // namespace qm
