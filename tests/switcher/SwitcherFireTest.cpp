/*
 * Tests what plays over or interrupts the normal program: fired overlay transitions, fire layers,
 * the Be Right Back card, and rehearsing or scrubbing a custom transition. As in the engine tests,
 * the queue runs main-side completions while render times are passed in by hand, so the two can be
 * checked apart. The yaw recorded by the "logo" source serves as a progress gauge, since the
 * overlay turns it from 0 to 90 over its length.
 */
#include <gtest/gtest.h>

#include "FakeCompositor.h"
#include "switcher/SwitcherEngine.h"

namespace qm {
namespace {

using test::FakeAudioMixer;
using test::FakeCompositor;
using test::FakeTransitionSource;

// The hold point is a fraction of the duration: with 0.5 and 2 seconds, the run pauses 1 second
// after it is fired. Each call makes a new transition, so a test that fires the same one again has
// to keep the returned value.
CustomTransition overlay(std::optional<double> holdPoint, double duration = 2) {
    CustomTransition t;
    t.duration = duration;
    t.holdPoint = holdPoint;
    LayerState logo("logo");
    t.tracks = {TransitionTrack{Uuid::generate(), "logo", {{0, logo, 0, 0}, {1, logo, 90, 0}}}};
    t.sounds = {TransitionSound{}};
    return t;
}

class SwitcherFireTest : public ::testing::Test {
  protected:
    SwitcherFireTest() {
        compositor->sources["logo"] = logo;
        switcher.setEngine(compositor);
        switcher.setAudioMixer(mixer);
        switcher.attach();
        switcher.playTransitionSound = [this](const TransitionSound&) { ++soundsPlayed; };
    }

    // Building a plan also turns the logo, so some tests call this for the recorded yaw and ignore
    // the count.
    std::size_t programLayerCount(double t) { return compositor->program(t).layers.size(); }

    ManualHostClock clock{10};
    ManualMainQueue queue{clock};
    std::shared_ptr<FakeCompositor> compositor = std::make_shared<FakeCompositor>();
    std::shared_ptr<FakeAudioMixer> mixer = std::make_shared<FakeAudioMixer>();
    std::shared_ptr<FakeTransitionSource> logo = std::make_shared<FakeTransitionSource>(true);
    SwitcherEngine switcher{SwitcherEngine::Role::main, clock, queue};
    int soundsPlayed = 0;
};

TEST_F(SwitcherFireTest, HeldRunStopsAtItsHoldPointUntilReleased) {
    const auto t = overlay(0.5);
    switcher.fireTransition(t);
    EXPECT_EQ(logo->wakes, 1);
    EXPECT_EQ(soundsPlayed, 1);
    EXPECT_TRUE(switcher.firedTransitionIDs().contains(t.id));

    queue.advance(1);  // clock 11
    ASSERT_EQ(programLayerCount(11), 1u);
    EXPECT_DOUBLE_EQ(logo->yaws.back(), 45);
    queue.advance(9);  // clock 20
    programLayerCount(20);
    EXPECT_DOUBLE_EQ(logo->yaws.back(), 45);  // still held

    // Firing a held run again releases it. The 9 seconds spent waiting don't count, and progress
    // resumes from 0.5.
    switcher.fireTransition(t);  // release at 20
    programLayerCount(20.5);
    // Half a second after release, progress is 0.5 + 0.5 / 2 = 0.75. Easing by p * p * (3 - 2p)
    // turns that into 0.84375, or a yaw of about 75.9.
    EXPECT_NEAR(logo->yaws.back(), 90 * 0.75 * 0.75 * (3 - 2 * 0.75), 1e-9);
    // The remaining second ends at 21, and the last frame stays up for another 0.3, so the run is
    // drawn at 21.25 and gone at 21.31.
    EXPECT_EQ(programLayerCount(21.25), 1u);
    switcher.fireTransition(t);  // a released run is left alone
    EXPECT_EQ(soundsPlayed, 1);

    EXPECT_EQ(programLayerCount(21.31), 0u);  // the render side dropped it
    // Moves the clock from 20 to 21.35, past the point where the main side forgets the run and its
    // sources as well.
    queue.advance(1.35);
    EXPECT_FALSE(switcher.firedTransitionIDs().contains(t.id));
    EXPECT_TRUE(switcher.customTransitionSourceIDs().empty());
}

TEST_F(SwitcherFireTest, RunWithoutHoldRestartsWhenFiredAgainAndIsRemovedAfterItsEnd) {
    // A hold point this close to the end counts as none, so firing again restarts the run instead
    // of releasing it.
    const auto t = overlay(0.995);  // plays through
    switcher.fireTransition(t);
    queue.advance(1);
    switcher.fireTransition(t);  // restart at 11
    EXPECT_EQ(soundsPlayed, 2);
    // The restart replaces the first run and doesn't stack a second. Its end is counted from 11,
    // so it stops at 13 and disappears after 13.3.
    EXPECT_EQ(switcher.store()->firedRunCount(), 1u);
    EXPECT_EQ(switcher.customTransitionSourceIDs(), (std::set<std::string>{"logo"}));
    EXPECT_EQ(programLayerCount(13.25), 1u);
    EXPECT_EQ(programLayerCount(13.31), 0u);
    queue.advance(10);
    EXPECT_TRUE(switcher.firedTransitionIDs().empty());
}

TEST_F(SwitcherFireTest, FireLayersDrawOverProgramAndOverPreviewOnlyInSingleMonitorMode) {
    MixerScene program;
    program.layers = {LayerState("cam")};
    switcher.setScene(program, false);
    switcher.setFireLayers({LayerState("lowerThird")});
    EXPECT_EQ(switcher.store()->fire().name, "Fire");
    auto plan = compositor->program(clock.now());
    ASSERT_EQ(plan.layers.size(), 2u);
    EXPECT_EQ(plan.layers[1].sourceID, "lowerThird");
    EXPECT_TRUE(compositor->preview().layers.empty());
    switcher.setStudioMode(false);
    // Leaving studio mode makes the on-air scene the Preview scene, so its "cam" layer is drawn
    // with the fire layer over it.
    EXPECT_EQ(compositor->preview().layers.size(), 2u);

    switcher.setFireLayers({});
    EXPECT_TRUE(switcher.store()->fire().layers.empty());
    EXPECT_EQ(switcher.programScene().layers.size(), 1u);
}

TEST_F(SwitcherFireTest, BeRightBackPunchesInAndOut) {
    MixerScene show;
    show.name = "Show";
    show.layers = {LayerState("cam")};
    switcher.setScene(show, false);
    switcher.setTransitionDuration(1);

    // The mute and the saved program take effect at once, before the card is fully on air. The
    // picture follows when the 1-second take completes.
    switcher.toggleBRB("brb-card", "Be Right Back");
    EXPECT_TRUE(switcher.brbActive());
    EXPECT_TRUE(mixer->muted);
    EXPECT_EQ(switcher.preBRBProgram()->name, "Show");
    queue.advance(1);
    EXPECT_EQ(switcher.programScene().name, "Be Right Back");
    EXPECT_EQ(switcher.programScene().layers[0].sourceID, "brb-card");

    switcher.toggleBRB("brb-card", "Be Right Back");
    queue.advance(1);
    // Compares the whole scene, so the show has to return with its original ids and not as a
    // rebuilt copy.
    EXPECT_EQ(switcher.programScene(), show);
    EXPECT_FALSE(mixer->muted);
    EXPECT_FALSE(switcher.brbActive());
    EXPECT_FALSE(switcher.preBRBProgram());
}

TEST_F(SwitcherFireTest, BeRightBackChangesNothingWhileItsTakeWouldBeRefused) {
    MixerScene show;
    show.name = "Show";
    show.layers = {LayerState("cam")};
    switcher.setScene(show, false);
    switcher.toggleBRB("brb-card", "BRB");
    ASSERT_TRUE(switcher.isTransitioning());

    // Had this call cleared the state while its take was refused, the card would be on air with
    // sound and the saved show lost.
    switcher.toggleBRB("brb-card", "BRB");  // punch-out while the punch-in still runs
    EXPECT_TRUE(switcher.brbActive());
    EXPECT_TRUE(mixer->muted);
    EXPECT_EQ(switcher.preBRBProgram()->name, "Show");
    queue.advance(1);
    switcher.toggleBRB("brb-card", "BRB");
    queue.advance(1);
    EXPECT_EQ(switcher.programScene(), show);

    MixerScene other;
    other.layers = {LayerState("cam2")};
    switcher.setScene(other, true);
    switcher.take();
    // Taken after the take has started, so any difference later comes from the refused toggle
    // alone.
    const MixerScene previewBefore = switcher.previewScene();
    switcher.toggleBRB("brb-card", "BRB");  // punch-in while a take runs
    EXPECT_FALSE(switcher.brbActive());
    EXPECT_FALSE(switcher.preBRBProgram());
    EXPECT_FALSE(mixer->muted);
    EXPECT_EQ(switcher.previewScene(), previewBefore);
}

TEST_F(SwitcherFireTest, RehearsalAndScrubbing) {
    MixerScene program;
    program.layers = {LayerState("cam")};
    switcher.setScene(program, false);
    MixerScene preview;
    preview.layers = {LayerState("next")};
    switcher.setScene(preview, true);
    switcher.take();
    const auto t = overlay(std::nullopt, 1);
    // Unlike a take, a rehearsal may overtake a running transition. It moves the generation on, so
    // the take's completion no longer applies and "next" doesn't reach Program.
    switcher.previewCustomTransition(t);  // replaces the running take
    EXPECT_TRUE(switcher.isTransitioning());
    EXPECT_EQ(switcher.currentActiveCustom(), t);
    queue.advance(1);
    EXPECT_FALSE(switcher.isTransitioning());
    EXPECT_EQ(switcher.programScene(), program);  // the overtaken take never swapped

    switcher.previewCustomTransition(t);
    switcher.endCustomTransitionPreview();
    // Read after the early end, so that the rehearsal's leftover completion can be shown to change
    // nothing when it runs.
    const auto generation = switcher.transitionGeneration();
    queue.advance(2);
    EXPECT_EQ(switcher.transitionGeneration(), generation);
    EXPECT_FALSE(switcher.store()->active());

    // Emptied so that the final count of 1 proves that scrubbing with no transition turns nothing.
    logo->yaws.clear();
    switcher.scrubCustomTransition(t, 0.5f);
    // Scrubbing turns the source within the call. No plan has been requested from the compositor
    // here.
    EXPECT_DOUBLE_EQ(logo->yaws.back(), 45);
    switcher.scrubCustomTransition(std::nullopt, 0.5f);
    EXPECT_EQ(logo->yaws.size(), 1u);
}

}  // namespace
}  // namespace qm
