/*
 * Checks TransitionDraft from both ends: stages timed in seconds are built into a CustomTransition
 * whose keyframe times are fractions of its length, and a built transition is loaded back into
 * stages. The tests edit the draft through its setters, then compare the result of build() or the
 * draft's own state. build() takes a SwitcherEngine, through which the source sizes given to the
 * fake compositor reach the fitting of the boxes. Each test gets its own fixture, so no draft,
 * clock or source size carries over.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "FakeCompositor.h"
#include "switcher/SwitcherEngine.h"
#include "switcher/TransitionDraft.h"

namespace qm {
namespace {

using test::FakeCompositor;

// Times are in seconds. Pose fields without a parameter here, such as posY, rotationDeg and
// yawDeg, keep their defaults, and tests that need them set them afterwards.
BuilderStage stageOf(double hold, double toNext, double scale, double x, double opacity = 1) {
    BuilderStage s;
    s.hold = hold;
    s.toNext = toNext;
    s.k.scale = scale;
    s.k.posX = x;
    s.k.opacity = opacity;
    return s;
}

class TransitionDraftTest : public ::testing::Test {
  protected:
    TransitionDraftTest() { switcher.setEngine(compositor); }

    BuilderTrack track(std::string source, std::vector<BuilderStage> stages) {
        BuilderTrack t;
        t.sourceID = std::move(source);
        t.stages = std::move(stages);
        return t;
    }

    ManualHostClock clock;
    // Declaration order matters: the queue is built on the clock and the switcher on both, so the
    // clock has to come first. The constructor's body runs once all of them exist.
    ManualMainQueue queue{clock};
    std::shared_ptr<FakeCompositor> compositor = std::make_shared<FakeCompositor>();
    SwitcherEngine switcher{SwitcherEngine::Role::main, clock, queue};
    TransitionDraft draft;
};

TEST_F(TransitionDraftTest, NonFiniteTimesAndPosesAreRefused) {
    const BuilderTrack good =
        track("wide", {stageOf(0.2, 0.3, 0.4, 0.5), stageOf(0.1, 0, 0.3, 0.2)});
    draft.setTracks({good});
    // 0.4 differs from the 0.5 that a reset draft holds, so a refusal that fell back to the
    // default would show up as well.
    draft.setCutPoint(0.4);
    draft.setSounds({TransitionSound{}});
    using Edit = std::function<void(double)>;
    // Each edit starts from a fresh copy of the good track and spoils one field, so a refusal can
    // be put down to that field alone.
    const std::pair<const char*, Edit> edits[] = {
        {"hold",
         [&](double v) {
             auto t = good;
             t.stages[0].hold = v;
             draft.setTracks({t});
         }},
        {"travel",
         [&](double v) {
             auto t = good;
             t.stages[0].toNext = v;
             draft.setTracks({t});
         }},
        {"pose",
         [&](double v) {
             auto t = good;
             t.stages[1].k.posY = v;
             draft.setTracks({t});
         }},
        {"cut point", [&](double v) { draft.setCutPoint(v); }},
        {"sound gain",
         [&](double v) {
             TransitionSound sound;
             sound.gain = v;
             draft.setSounds({sound});
         }},
    };
    for (const auto& [name, apply] : edits) {
        for (const double value :
             {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
              -std::numeric_limits<double>::infinity()}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(value));
            // Copies, not references: they must hold the state from before the edit. The setter
            // has to drop the whole edit, not just clamp or skip the bad number.
            const auto tracks = draft.tracks();
            const auto sounds = draft.sounds();
            apply(value);
            EXPECT_EQ(draft.tracks(), tracks);
            EXPECT_EQ(draft.cutPoint(), 0.4);
            EXPECT_EQ(draft.sounds(), sounds);
        }
    }
}

TEST_F(TransitionDraftTest, EmptyDraftCompilesToAShortNamedTransition) {
    // With no tracks the length is 0.2 s rather than 0, and the built transition has the same
    // length.
    EXPECT_EQ(draft.totalDuration(), 0.2);
    const auto t = draft.build("", switcher);
    EXPECT_EQ(t.name, "Transition");
    EXPECT_EQ(t.duration, 0.2);
    EXPECT_TRUE(t.tracks.empty());
    EXPECT_FALSE(t.holdPoint);
}

TEST_F(TransitionDraftTest, CompilesStageTimesIntoFractionsWithTheHoldAtArrival) {
    // The last stage's travel does not count, so this track lasts 0 + 1 + 0.5 = 1.5 s and its 2 s
    // are ignored. The second track lasts 0.75 s, and the longer one sets the duration.
    auto main = track("cam", {stageOf(0, 1, 0.5, 0.2), stageOf(0.5, 2, 0.5, 0.8)});
    auto shorter = track("logo", {stageOf(0, 0.75, 0.3, 0.5), stageOf(0, 0, 0.3, 0.6)});
    draft.setTracks({main, shorter});
    draft.setHold(main.id, main.stages[1].id);
    draft.setCutPoint(0.25);
    const auto t = draft.build("Swoosh", switcher);
    EXPECT_EQ(t.name, "Swoosh");
    EXPECT_DOUBLE_EQ(t.duration, 1.5);
    EXPECT_EQ(t.cutPoint, 0.25);
    ASSERT_TRUE(t.holdPoint);
    // The hold point is the arrival at the held stage, 1 s of 1.5 s, not the end of that stage's
    // own 0.5 s hold.
    EXPECT_DOUBLE_EQ(*t.holdPoint, 1 / 1.5);
    ASSERT_EQ(t.tracks.size(), 2u);
    const auto& keys = t.tracks[0].keyframes;
    // A stage with a hold yields two keyframes, on arrival and on departure: 0, then 1 / 1.5, then
    // 1.5 / 1.5. The first stage holds for 0 s and yields one.
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_DOUBLE_EQ(keys[0].time, 0);
    EXPECT_DOUBLE_EQ(keys[1].time, 2.0 / 3);
    EXPECT_DOUBLE_EQ(keys[2].time, 1);
    EXPECT_EQ(keys[2].state.center.x, 0.8);
    // Fractions are of the whole transition, not of the track: 0.75 / 1.5 = 0.5. The track's place
    // in the list becomes its zOrder.
    EXPECT_DOUBLE_EQ(t.tracks[1].keyframes[1].time, 0.5);
    EXPECT_EQ(t.tracks[1].keyframes[1].state.zOrder, 1);
}

TEST_F(TransitionDraftTest, StagesAreFittedToTheirSourceEvenWhenTheirBaseFills) {
    compositor->sizes = {{"wide", {1920, 1080}}, {"tall", {1080, 1920}}};
    LayerState filledBase("tall");
    filledBase.fill = true;
    // This size has to be replaced by the fitted box, while the fill flag stays set.
    filledBase.size = {0.9, 0.1};
    auto withBase = stageOf(0, 0, 0.5, 0.5);
    withBase.base = filledBase;
    draft.setTracks({track("wide", {stageOf(0, 0, 0.5, 0.5)}),
                     track("tall", {stageOf(0, 0, 0.5, 0.5)}),
                     track("unknown", {stageOf(0, 0, 0.5, 0.5)}), track("tall", {withBase})});
    const auto t = draft.build("", switcher);
    // Scale is the larger side as a fraction of the canvas. A 1080 by 1920 source on a 16:9 canvas
    // gets height 0.5 and width 0.5 × (9/16) × (9/16) = 0.158203125. The source without a known
    // size gets 0.5 on both sides, like the 16:9 one.
    const Size expected[] = {{0.5, 0.5}, {0.158203125, 0.5}, {0.5, 0.5}, {0.158203125, 0.5}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto& state = t.tracks[i].keyframes.at(0).state;
        EXPECT_FLOAT_EQ(state.size.width, expected[i].width);
        EXPECT_FLOAT_EQ(state.size.height, expected[i].height);
        EXPECT_TRUE(state.fill);
    }
}

TEST_F(TransitionDraftTest, CompileThenLoadReproducesStagesAndHold) {
    // This builds four keyframes over 1 + 0.5 + 2 = 3.5 s, at 0, 1, 1.5 and 3.5 s. Loading has to
    // fold the equal pair at 1 and 1.5 s back into one stage that holds for 0.5 s.
    auto main = track("cam", {stageOf(0, 1, 0.5, 0.2), stageOf(0.5, 2, 0.7, 0.8, 0.5),
                              stageOf(0, 0, 1.2, 0.4, 0)});
    main.stages[0].k.rotationDeg = 30;
    main.stages[1].k.yawDeg = 45;
    draft.setTracks({main});
    draft.setHold(main.id, main.stages[1].id);
    const auto compiled = draft.build("Round trip", switcher);

    TransitionDraft loaded;
    loaded.load(compiled);
    EXPECT_EQ(loaded.editingID(), compiled.id);
    EXPECT_EQ(loaded.name(), "Round trip");
    ASSERT_EQ(loaded.tracks().size(), 1u);
    const auto& stages = loaded.tracks()[0].stages;
    ASSERT_EQ(stages.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(stages[i].hold, main.stages[i].hold, 1e-9);
        EXPECT_NEAR(stages[i].toNext, main.stages[i].toNext, 1e-9);
        // Boxes are fitted in single precision.
        EXPECT_NEAR(stages[i].k.scale, main.stages[i].k.scale, 1e-6);
        EXPECT_NEAR(stages[i].k.posX, main.stages[i].k.posX, 1e-9);
        // Rotation travels as single-precision radians, hence the wider tolerance; yaw comes back
        // exactly.
        EXPECT_NEAR(stages[i].k.rotationDeg, main.stages[i].k.rotationDeg, 1e-4);
        EXPECT_NEAR(stages[i].k.opacity, main.stages[i].k.opacity, 1e-6);
        EXPECT_EQ(stages[i].k.yawDeg, main.stages[i].k.yawDeg);
        EXPECT_TRUE(stages[i].base->fill);
    }
    EXPECT_EQ(loaded.holdStageID(), stages[1].id);

    const auto again = loaded.build("Round trip", switcher);
    EXPECT_DOUBLE_EQ(again.duration, compiled.duration);
    // Keyframe 1 is the arrival at the second stage. The compositor has no size for "cam", so the
    // width equals the scale of 0.7.
    EXPECT_FLOAT_EQ(again.tracks[0].keyframes[1].state.size.width, 0.7f);
}

TEST_F(TransitionDraftTest, LoadingShortTracksAddsDefaultStages) {
    CustomTransition t;
    t.duration = 2;
    // The hold point lies at 0.525 × 2 s = 1.05 s and the lone keyframe at 1 s. That gap is too
    // wide for the stage to be taken as the held one.
    t.holdPoint = 0.5 + 0.05 / 2;  // 0.05 s from every stage start
    // A track without keyframes gets two default stages. One with a single keyframe keeps it as
    // the first stage, with its state as the base, and gains a second 0.5 s later.
    t.tracks = {TransitionTrack{Uuid::generate(), "none", {}},
                TransitionTrack{Uuid::generate(), "one", {{0.5, LayerState("one"), 0, 0}}}};
    t.tracks[1].keyframes[0].state.keyMode = KeyMode::chroma;
    t.tracks[1].keyframes[0].state.keyColor = {0.1f, 0.2f, 0.3f, 0.4f};
    draft.load(t);
    ASSERT_EQ(draft.tracks().size(), 2u);
    const auto& empty = draft.tracks()[0].stages;
    ASSERT_EQ(empty.size(), 2u);
    EXPECT_EQ(empty[0].k.scale, 0.2);
    EXPECT_EQ(empty[0].toNext, 0.5);
    EXPECT_EQ(empty[1].k.scale, 1.0);
    EXPECT_FALSE(draft.tracks()[0].removeBackground);
    const auto& one = draft.tracks()[1];
    ASSERT_EQ(one.stages.size(), 2u);
    EXPECT_TRUE(one.stages[0].base);
    EXPECT_EQ(one.stages[0].toNext, 0.5);
    EXPECT_TRUE(one.removeBackground);
    // The alpha of 0.4 is not kept: a loaded key colour is opaque.
    EXPECT_EQ(one.keyColor, (RGBAColor{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_FALSE(draft.holdTrackID());

    LayerState held("cam");
    // Two keyframes with equal states become one stage holding for (0.6 - 0.2) × 2 s = 0.8 s, so a
    // default second stage is added here too.
    t.tracks = {TransitionTrack{Uuid::generate(), "cam", {{0.2, held, 0, 0}, {0.6, held, 0, 0}}}};
    t.holdPoint = std::nullopt;
    draft.load(t);
    ASSERT_EQ(draft.tracks()[0].stages.size(), 2u);
    EXPECT_NEAR(draft.tracks()[0].stages[0].hold, 0.8, 1e-12);
}

TEST_F(TransitionDraftTest, TrackEditingAndReset) {
    int notifications = 0;
    QObject::connect(&draft, &TransitionDraft::changed, [&] { ++notifications; });
    const Uuid a = draft.addTrack("a");
    const Uuid b = draft.addTrack("b");
    EXPECT_EQ(notifications, 2);
    // Refers into the draft's own list, so it is read before the moves below reorder that list.
    const auto& first = draft.tracks()[0];
    EXPECT_EQ(first.stages[1].k.scale, 1.6);
    EXPECT_EQ(first.stages[1].k.opacity, 0);
    EXPECT_EQ(first.selectedStageID, first.stages[0].id);
    EXPECT_EQ(draft.totalDuration(), 0.5);

    // Moving the first track up is a no-op, not a wrap to the end.
    draft.moveTrack(a, -1);
    EXPECT_EQ(draft.tracks()[0].id, a);
    draft.moveTrack(a, 1);
    EXPECT_EQ(draft.tracks()[0].id, b);

    // Track a is now at index 1. Removing the other track must leave the hold, while removing its
    // owner clears both the track and the stage of the hold.
    draft.setHold(a, draft.tracks()[1].stages[0].id);
    draft.removeTrack(b);
    EXPECT_EQ(draft.holdTrackID(), a);
    draft.removeTrack(a);
    EXPECT_FALSE(draft.holdTrackID());
    EXPECT_FALSE(draft.holdStageID());

    // The restage token outlives a reset, unlike the cut point, which returns to 0.5. The counter
    // is zeroed so that the seven signals counted are those of reset() alone.
    draft.setRestageToken(3);
    notifications = 0;
    draft.reset();
    EXPECT_EQ(notifications, 7);
    EXPECT_EQ(draft.restageToken(), 3);
    EXPECT_EQ(draft.cutPoint(), 0.5);
}

}  // namespace
}  // namespace qm
