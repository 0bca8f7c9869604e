/*
 * Checks how a transition turns host time into progress, and progress into the ordered list of
 * layers to draw. The helpers build one transition that starts at 10 and lasts 2, and each frame
 * test then changes its kind, duration or custom part in place. Most frame checks hand
 * `frameLayers` a progress directly, so the easing in `progress` does not affect their numbers.
 * The index in the returned list matters as much as the values, because it shows which layer comes
 * first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "switcher/ActiveTransition.h"

namespace qm {
namespace {

LayerState layer(std::string source, Point center = {0.5, 0.5}, Size size = {1, 1}) {
    LayerState l(std::move(source));
    l.center = center;
    l.size = size;
    return l;
}

MixerScene scene(std::vector<LayerState> layers) {
    MixerScene s;
    s.layers = std::move(layers);
    return s;
}

// With start 10 and duration 2, time 10.5 is a quarter of the way and 11 is the middle.
ActiveTransition transition(TransitionKind kind, MixerScene from, MixerScene to) {
    ActiveTransition t;
    t.kind = kind;
    t.startTime = 10;
    t.duration = 2;
    t.from = std::move(from);
    t.to = std::move(to);
    return t;
}

TEST(ActiveTransitionProgress, EasedForBuiltInLinearForCustom) {
    ActiveTransition t = transition(TransitionKind::crossfade, {}, {});
    struct Case {
        double now;
        float eased;
    };
    // The eased curve is quadratic at both ends: a quarter of the time gives 2 * 0.25² = 0.125,
    // and three quarters gives 1 - 2 * 0.25² = 0.875. Times before the start or after the end
    // clamp to 0 and 1.
    const Case cases[] = {{9, 0},         {10, 0}, {10.5, 0.125f}, {11, 0.5f},
                          {11.5, 0.875f}, {12, 1}, {50, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now);
        EXPECT_FLOAT_EQ(t.progress(c.now), c.eased);
    }
    // A time that is not a number counts as not started, so NaN does not reach the opacities.
    EXPECT_EQ(t.progress(std::numeric_limits<double>::quiet_NaN()), 0);

    // The kind is still crossfade here; the presence of a custom transition alone makes progress
    // linear.
    t.custom = CustomTransition{};
    EXPECT_FLOAT_EQ(t.progress(10.5), 0.25f);

    // A duration that is not positive means the transition is finished, even at time 0, which lies
    // before the start. The duration therefore decides before the clock is looked at.
    for (double duration : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        t.duration = duration;
        EXPECT_EQ(t.progress(0), 1);
    }
}

TEST(ActiveTransitionFrames, CutCrossfadeAndZeroDuration) {
    // The outgoing layer comes first and the incoming one follows, with opacities 1 - p and p.
    auto t = transition(TransitionKind::crossfade, scene({layer("a")}), scene({layer("b")}));
    auto frame = t.frameLayers(0.25f, 10);
    ASSERT_EQ(frame.size(), 2u);
    EXPECT_EQ(frame[0].sourceID, "a");
    EXPECT_FLOAT_EQ(frame[0].opacity, 0.75f);
    EXPECT_FLOAT_EQ(frame[1].opacity, 0.25f);

    // Progress is 1 at once. The outgoing layer stays in the list with opacity 0, so indexes keep
    // their meaning at the end of a crossfade.
    t.duration = 0;
    frame = t.frameLayers(t.progress(10), 10);
    EXPECT_EQ(frame[0].opacity, 0);
    EXPECT_EQ(frame[1].opacity, 1);

    // A cut ignores progress: even at 0.1 only the incoming scene is returned.
    t.kind = TransitionKind::cut;
    frame = t.frameLayers(0.1f, 10);
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_EQ(frame[0].sourceID, "b");
}

TEST(ActiveTransitionFrames, SlideAndShrinkMoveBoxesAndCornerPins) {
    LayerState pinned = layer("pin");
    pinned.cornerPin = CornerPin{{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    auto t = transition(TransitionKind::slide, scene({pinned}), scene({layer("b")}));
    auto frame = t.frameLayers(0.25f, 10);
    ASSERT_EQ(frame.size(), 2u);
    // Both scenes move left by p canvas widths. The outgoing centre goes from 0.5 to 0.25 and its
    // pinned corner from 1 to 0.75, while the incoming centre starts at 1.5 and is now at 1.25.
    // The corner pin must move with the box, or a pinned layer would stay behind.
    EXPECT_DOUBLE_EQ(frame[0].center.x, 0.25);
    EXPECT_DOUBLE_EQ(frame[0].cornerPin->topRight.x, 0.75);
    EXPECT_DOUBLE_EQ(frame[1].center.x, 1.25);

    // The order turns round for this kind: the incoming scene comes first and the shrinking one
    // follows it.
    t.kind = TransitionKind::shrinkToCorner;
    frame = t.frameLayers(1, 10);
    ASSERT_EQ(frame.size(), 2u);
    EXPECT_EQ(frame[0].sourceID, "b");
    const auto& out = frame[1];
    EXPECT_NEAR(out.center.x, 0.78, 1e-12);
    EXPECT_NEAR(out.size.width, 0.28, 1e-12);
    // The pinned full-frame quad ends as the same 0.28 box around (0.78, 0.78).
    EXPECT_NEAR(out.cornerPin->topLeft.x, 0.64, 1e-12);
    EXPECT_NEAR(out.cornerPin->bottomRight.y, 0.92, 1e-12);

    // Halfway, centre and size are both midway to their end values: (0.5 + 0.78) / 2 = 0.64 and (1
    // + 0.28) / 2 = 0.64. The left corner is then 0.64 - 0.32 = 0.32.
    frame = t.frameLayers(0.5f, 10);
    EXPECT_NEAR(frame[1].center.x, 0.64, 1e-12);
    EXPECT_NEAR(frame[1].size.height, 0.64, 1e-12);
    EXPECT_NEAR(frame[1].cornerPin->topLeft.x, 0.32, 1e-12);
}

TEST(ActiveTransitionFrames, CustomBaseFollowsTheCutPointAndTracksDrawOnTop) {
    auto t = transition(TransitionKind::crossfade, scene({layer("from")}), scene({layer("to")}));
    CustomTransition custom;
    // The single keyframe holds for the whole transition, so the logo appears at every progress.
    custom.tracks = {TransitionTrack{Uuid::generate(), "logo", {{0, layer("logo"), 0, 0}}}};
    custom.cutPoint = 0.5;
    t.custom = custom;
    std::vector<float> poses;
    t.poseUpdate = [&](float p) { poses.push_back(p); };

    struct Case {
        double cutPoint;
        float p;
        const char* base;
    };
    // The base switches as soon as progress reaches the cut point, equality included. A cut point
    // of 0 shows the incoming scene from the first frame, and 1.5 is never reached, so the
    // outgoing scene stays to the end.
    const Case cases[] = {{0.5, 0.49f, "from"}, {0.5, 0.5f, "to"}, {0, 0, "to"}, {1.5, 1, "from"}};
    for (const auto& c : cases) {
        t.custom->cutPoint = c.cutPoint;
        const auto frame = t.frameLayers(c.p, 10);
        ASSERT_EQ(frame.size(), 2u);
        EXPECT_EQ(frame[0].sourceID, c.base);
        EXPECT_EQ(frame[1].sourceID, "logo");
    }
    // `poseUpdate` runs once for each of the four `frameLayers` calls, on either side of the cut.
    EXPECT_EQ(poses.size(), 4u);
}

TEST(ActiveTransitionFrames, MatchMoveMorphsSharedSourcesAndMovesGroups) {
    const Uuid group = Uuid::generate();
    LayerState camOut = layer("cam", {0.25, 0.5}, {0.5, 0.5});
    camOut.groupID = group;
    LayerState logoOut = layer("logo", {0.1, 0.1}, {0.1, 0.0});
    logoOut.groupID = group;
    // The title has no partner in the incoming scene, so it takes its motion from the group
    // members that do.
    LayerState onlyOut = layer("title", {0.2, 0.8}, {0.2, 0.1});
    onlyOut.groupID = group;
    LayerState camIn = layer("cam", {0.75, 0.5}, {1, 0.5});
    LayerState logoIn = layer("logo", {0.3, 0.1}, {0.1, 0.2});
    LayerState fresh = layer("fresh", {0.5, 0.5}, {0.2, 0.2});
    fresh.zOrder = -1;

    auto t = transition(TransitionKind::matchMove, scene({camOut, logoOut, onlyOut}),
                        scene({camIn, logoIn, fresh}));
    const auto frame = t.frameLayers(0.5f, 10);
    ASSERT_EQ(frame.size(), 4u);
    // Group motion: offsets (0.5, 0) and (0.2, 0), ratios (2, 1) and (1, 1 for the 0 height).
    const auto& title = frame[0];
    // The title moves by the mean of its group: offset (0.5 + 0.2) / 2 = 0.35 and width ratio (2 +
    // 1) / 2 = 1.5. At half progress its centre is 0.375 and its width 0.25, while it fades out.
    EXPECT_EQ(title.sourceID, "title");
    EXPECT_FLOAT_EQ(title.opacity, 0.5f);
    EXPECT_NEAR(title.center.x, 0.2 + 0.35 * 0.5, 1e-12);
    EXPECT_NEAR(title.size.width, 0.2 * (1 + 0.5 * 0.5), 1e-12);
    EXPECT_NEAR(title.size.height, 0.1, 1e-12);
    EXPECT_EQ(frame[1].sourceID, "fresh");  // lowest zOrder first
    EXPECT_FLOAT_EQ(frame[1].opacity, 0.5f);
    EXPECT_EQ(frame[2].sourceID, "cam");
    EXPECT_NEAR(frame[2].center.x, 0.5, 1e-12);
    EXPECT_NEAR(frame[2].size.width, 0.75, 1e-12);

    // With no source in common nothing can morph, so the outgoing layer and both incoming ones
    // stay in place and crossfade.
    auto disjoint =
        transition(TransitionKind::matchMove, scene({layer("a")}), scene({layer("b"), layer("b")}));
    const auto fades = disjoint.frameLayers(0.25f, 10);
    ASSERT_EQ(fades.size(), 3u);
    EXPECT_FLOAT_EQ(fades[0].opacity, 0.75f);
    EXPECT_FLOAT_EQ(fades[1].opacity, 0.25f);
    EXPECT_EQ(fades[1].center, (Point{0.5, 0.5}));

    // One outgoing layer may serve several incoming layers of the same source. Both start at (0,
    // 0), and no separate fading copy is left over.
    auto twoIncoming = transition(TransitionKind::matchMove, scene({layer("a", {0, 0})}),
                                  scene({layer("a", {1, 0}), layer("a", {1, 1})}));
    const auto morphs = twoIncoming.frameLayers(0.5f, 10);
    ASSERT_EQ(morphs.size(), 2u);
    EXPECT_EQ(morphs[0].center, (Point{0.5, 0}));
    EXPECT_EQ(morphs[1].center, (Point{0.5, 0.5}));
}

// An unknown name gives an empty result and not a default kind, so the caller has to choose the
// fallback.
TEST(TransitionKindRawValues, AreExactAndCaseSensitive) {
    EXPECT_EQ(transitionKindFromRawValue("shrinkToCorner"), TransitionKind::shrinkToCorner);
    EXPECT_FALSE(transitionKindFromRawValue("Crossfade"));
    EXPECT_FALSE(transitionKindFromRawValue(""));
}

}  // namespace
}  // namespace qm
