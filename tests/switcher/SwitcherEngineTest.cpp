/*
 * Drives the switcher engine through takes, cuts, layout loading and role changes, using a manual
 * clock and queue so that time moves under the tests' control. A take starts a transition at once,
 * but the scenes are swapped later by a completion on the queue, which runs when a test advances
 * it. Rendering is tested apart from that: the compositor's provider functions are called with a
 * chosen time and return the plan for that moment. The two sides meet in the engine's store, so
 * several tests compare what the main side believes with what the render side would draw. The last
 * test runs both sides on real threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "FakeCompositor.h"
#include "switcher/SwitcherEngine.h"

namespace qm {
namespace {

using test::FakeAudioMixer;
using test::FakeCompositor;

// Builds each layer from a source name alone, so everything else about it has its default value.
MixerScene sceneWith(std::string name, std::vector<std::string> sources) {
    MixerScene scene;
    scene.name = std::move(name);
    for (auto& source : sources) scene.layers.emplace_back(std::move(source));
    return scene;
}

// The switcher is held by pointer so that a test can replace it with another role or destroy it
// early. It is declared last and therefore destroyed first, while the clock and queue it refers to
// still exist.
class SwitcherEngineTest : public ::testing::Test {
  protected:
    SwitcherEngineTest() { make(SwitcherEngine::Role::main); }

    void make(SwitcherEngine::Role role) {
        // The assignment destroys the former engine before attach() runs below, so the providers
        // installed last belong to the new one. The compositor and mixer are shared by successive
        // engines.
        switcher = std::make_unique<SwitcherEngine>(role, clock, queue);
        switcher->setEngine(compositor);
        switcher->setAudioMixer(mixer);
        switcher->attach();
    }

    // Program "A" on air and Preview "B" staged, in studio mode.
    void stageAandB() {
        switcher->setScene(sceneWith("A", {"camA"}), false);
        switcher->setScene(sceneWith("B", {"camB"}), true);
    }

    ManualHostClock clock{100};
    ManualMainQueue queue{clock};
    std::shared_ptr<FakeCompositor> compositor = std::make_shared<FakeCompositor>();
    std::shared_ptr<FakeAudioMixer> mixer = std::make_shared<FakeAudioMixer>();
    std::unique_ptr<SwitcherEngine> switcher;
};

TEST_F(SwitcherEngineTest, StartsWithProgramAndPreviewScenes) {
    EXPECT_EQ(switcher->programScene().name, "Program");
    EXPECT_EQ(switcher->previewScene().name, "Preview");
    EXPECT_EQ(switcher->selectedTransition(), TransitionKind::crossfade);
    EXPECT_EQ(switcher->transitionDuration(), 0.5);
    EXPECT_TRUE(switcher->studioMode());
}

TEST_F(SwitcherEngineTest, TakeRunsUntilItsCompletionAndRefusesTakeAndCutMeanwhile) {
    stageAandB();
    switcher->take();
    EXPECT_TRUE(switcher->isTransitioning());
    ASSERT_TRUE(switcher->store()->active());
    EXPECT_EQ(switcher->transitionGeneration(), 1);

    // Preview may still be edited during a take. The take already holds its incoming scene, so B
    // goes on air and not C, and the swap at the end puts A in Preview in place of C.
    switcher->setScene(sceneWith("C", {"camC"}), true);
    // A second switch is refused while one runs. The unchanged generation number shows that
    // neither call started anything.
    switcher->takeBuiltIn(TransitionKind::cut, 0);
    switcher->take();
    EXPECT_EQ(switcher->programScene().name, "A");
    EXPECT_EQ(switcher->transitionGeneration(), 1);

    // The default duration is 0.5, so the completion is still waiting at 0.49 and runs at 0.50.
    queue.advance(0.49);
    EXPECT_TRUE(switcher->isTransitioning());
    queue.advance(0.01);
    EXPECT_FALSE(switcher->isTransitioning());
    EXPECT_EQ(switcher->programScene().name, "B");
    EXPECT_EQ(switcher->previewScene().name, "A");  // studio mode swaps a non-empty Program
    EXPECT_FALSE(switcher->store()->active());
    EXPECT_EQ(switcher->store()->program().name, "B");
    EXPECT_EQ(mixer->onAir, (std::set<std::string>{"camB"}));
}

TEST_F(SwitcherEngineTest, CutSwapsOnlyWhenTheOldProgramHasLayers) {
    switcher->setScene(sceneWith("B", {"camB"}), true);
    switcher->takeBuiltIn(TransitionKind::cut, 0);
    EXPECT_EQ(switcher->programScene().name, "B");
    EXPECT_EQ(switcher->previewScene().name, "B");  // the empty "Program" is not staged
    // A cut swaps the scenes within the call. It starts no timed transition and so uses up no
    // generation number.
    EXPECT_EQ(switcher->transitionGeneration(), 0);

    switcher->setScene(sceneWith("C", {"camC"}), true);
    switcher->takeBuiltIn(TransitionKind::cut, 0);
    EXPECT_EQ(switcher->programScene().name, "C");
    EXPECT_EQ(switcher->previewScene().name, "B");
}

TEST_F(SwitcherEngineTest, SingleMonitorModeMirrorsPreviewAndCutKeepsPreview) {
    stageAandB();
    switcher->setStudioMode(false);
    EXPECT_EQ(switcher->previewScene().name, "A");  // the scene on air becomes the edited one
    EXPECT_TRUE(switcher->store()->fireInPreview());
    EXPECT_TRUE(compositor->previewIsLive());
    // With a single monitor, setting the Preview scene changes Program too, so B is on air without
    // a take.
    switcher->setScene(sceneWith("B", {"camB"}), true);
    EXPECT_EQ(switcher->programScene().name, "B");

    // This is the exception to the mirroring: the layout is loaded for editing and Program keeps
    // B.
    switcher->loadLayoutToPreview(sceneWith("L", {"camL"}));
    EXPECT_EQ(switcher->programScene().name, "B");
    EXPECT_EQ(switcher->loadedLayoutID(), switcher->previewScene().id);

    switcher->loadLayout(sceneWith("M", {"camM"}));
    EXPECT_EQ(switcher->programScene().name, "B");  // reaches air only through the take
    EXPECT_TRUE(switcher->isTransitioning());
    queue.advance(0.5);
    EXPECT_EQ(switcher->programScene().name, "M");
    // With a single monitor there is no swap at the end. The edited scene and the one on air stay
    // the same.
    EXPECT_EQ(switcher->previewScene().name, "M");
}

TEST_F(SwitcherEngineTest, StaleCompletionsDoNothing) {
    stageAandB();
    switcher->take();
    // A completion acts only if its generation is still the current one. Ending the preview moves
    // the generation on, so the take's queued completion finds a mismatch and A stays on air.
    switcher->endCustomTransitionPreview();  // overtakes the take's generation
    queue.advance(1);
    EXPECT_EQ(switcher->programScene().name, "A");
    EXPECT_FALSE(switcher->isTransitioning());

    switcher->take();
    // The queued completion and the installed provider functions both outlive the engine, so they
    // have to cope with its absence. The provider then answers false.
    switcher.reset();
    queue.advance(1);  // the completion finds the switcher gone
    EXPECT_EQ(queue.pendingCount(), 0u);
    EXPECT_FALSE(compositor->previewIsLive());
}

TEST_F(SwitcherEngineTest, FinishedTransitionIsShownForThreeTenthsOfASecondMore) {
    stageAandB();
    switcher->setTransitionDuration(1);
    switcher->take();
    const double start = clock.now();
    // The time is passed in by hand and the queue stands still, as if the main thread were late.
    // The transition lasts 1 second and is held 0.3 longer, so 1.29 still shows it and 1.31 does
    // not. The hold covers a late completion, which would otherwise let the old program flash up.
    auto plan = compositor->program(start + 1.29);
    ASSERT_EQ(plan.layers.size(), 2u);  // the crossfade's final frame: both scenes
    EXPECT_FLOAT_EQ(plan.layers[1].opacity, 1);
    EXPECT_TRUE(switcher->store()->active());

    plan = compositor->program(start + 1.31);
    EXPECT_FALSE(switcher->store()->active());
    ASSERT_EQ(plan.layers.size(), 1u);
    EXPECT_EQ(plan.layers[0].sourceID, "camA");  // the old program until the completion runs
    // The render side has dropped the transition, but the main side counts it as running until its
    // own completion does the swap.
    EXPECT_TRUE(switcher->isTransitioning());
    queue.advance(1);
    EXPECT_EQ(compositor->program(clock.now()).layers[0].sourceID, "camB");
}

TEST_F(SwitcherEngineTest, TakeChoosesTheScenesOwnTransitionFirst) {
    CustomTransition saved;
    saved.duration = 3;
    // Holds the scene's own transition and whether a custom one is selected on the switcher, then
    // the expected result. An empty kind means that a custom transition is expected.
    struct Case {
        std::optional<SceneTransition> own;
        bool selectCustom;
        std::optional<TransitionKind> kind;
        double duration;
    };
    const Uuid deleted = Uuid::generate();
    // A valid built-in name wins over the switcher's selection and uses the scene's 2 seconds. A
    // saved custom transition runs for its own 3 seconds and not the scene's 2. A deleted one
    // falls back to the switcher's crossfade at 0.5. Names are case-sensitive, so "Slide" matches
    // nothing and the selected custom transition runs for its default 0.8.
    const Case cases[] = {
        {SceneTransition{"slide", deleted, 2}, true, TransitionKind::slide, 2},
        {SceneTransition{std::nullopt, saved.id, 2}, false, std::nullopt, 3},
        {SceneTransition{std::nullopt, deleted, 2}, false, TransitionKind::crossfade, 0.5},
        {SceneTransition{"Slide", std::nullopt, 2}, true, std::nullopt, 0.8},
    };
    for (const auto& c : cases) {
        // Needs a new engine for each case, because the take from the previous round is never
        // completed and would cause the next to be refused.
        make(SwitcherEngine::Role::main);
        switcher->customTransitionLookup = [&](const Uuid& id) -> std::optional<CustomTransition> {
            if (id == saved.id) return saved;
            return std::nullopt;
        };
        if (c.selectCustom) switcher->setSelectedCustomTransition(CustomTransition{});
        MixerScene preview = sceneWith("B", {"camB"});
        preview.transition = c.own;
        switcher->setScene(preview, true);
        switcher->take();
        const auto active = switcher->store()->active();
        ASSERT_TRUE(active);
        EXPECT_EQ(active->custom.has_value(), !c.kind.has_value());
        if (c.kind) {
            EXPECT_EQ(active->kind, *c.kind);
        }
        EXPECT_EQ(active->duration, c.duration);
    }
}

TEST_F(SwitcherEngineTest, FitForMatchMoveGivesBoxesTheirSourceAspect) {
    compositor->sizes = {{"4x3", {640, 480}}, {"16x9", {1920, 1080}}};
    MixerScene scene;
    LayerState fourByThree("4x3"), wide("16x9"), filled("4x3"), unknown("none");
    for (auto* l : {&fourByThree, &wide, &filled, &unknown}) l->size = {0.5, 0.5};
    filled.fill = true;
    scene.layers = {fourByThree, wide, filled, unknown};
    const auto fitted = switcher->fitForMatchMove(scene);
    // A 4:3 picture in a half-by-half box on a 16:9 canvas is limited by its height, so the width
    // becomes 0.5 * (4/3) / (16/9) = 0.375. The 16:9 source already matches the box.
    EXPECT_FLOAT_EQ(fitted.layers[0].size.width, 0.375f);
    EXPECT_FLOAT_EQ(fitted.layers[0].size.height, 0.5f);
    EXPECT_FLOAT_EQ(fitted.layers[1].size.width, 0.5f);
    // A source of unknown size keeps its box as it is, but is still switched to fill like the
    // other fitted layers.
    EXPECT_FLOAT_EQ(fitted.layers[3].size.width, 0.5f);
    for (int i : {0, 1, 3}) EXPECT_TRUE(fitted.layers[i].fill);
    EXPECT_EQ(fitted.layers[2], filled);

    // With no compositor there are no source sizes to fit to, so the scene comes back unchanged
    // and the canvas falls back to a plain 16:9.
    SwitcherEngine detached(SwitcherEngine::Role::main, clock, queue);
    EXPECT_EQ(detached.fitForMatchMove(scene), scene);
    EXPECT_EQ(detached.canvasSize(), (Size{16, 9}));
}

TEST_F(SwitcherEngineTest, CropEditingShowsTheSelectedLayerWholeInThePreviewSnapshot) {
    MixerScene scene = sceneWith("B", {"cam"});
    scene.layers[0].cropRect = {{0.1, 0.1}, {0.5, 0.5}};
    scene.layers[0].fill = true;
    switcher->setScene(scene, true);
    // Layer and group selection exclude each other, so selecting the layer next has to clear this
    // one.
    switcher->setSelectedGroupID(Uuid::generate());
    switcher->setSelectedLayerID(scene.layers[0].id);
    EXPECT_FALSE(switcher->selectedGroupID());
    switcher->setCropEditing(true);
    // The uncropped layer exists in the published snapshot alone, giving the user the whole
    // picture to crop from. The scene itself keeps the stored crop, as the last check here shows.
    const auto shown = switcher->store()->preview().layers[0];
    EXPECT_EQ(shown.cropRect, (Rect{{0, 0}, {1, 1}}));
    EXPECT_FALSE(shown.fill);
    EXPECT_EQ(switcher->previewScene().layers[0].cropRect, scene.layers[0].cropRect);

    // Once the selection names no layer in Preview, the snapshot has nothing to override and
    // equals the scene again.
    switcher->setSelectedLayerID(Uuid::generate());
    switcher->syncSnapshot();
    EXPECT_EQ(switcher->store()->preview(), switcher->previewScene());
}

TEST_F(SwitcherEngineTest, RolesInstallTheirOwnProviders) {
    EXPECT_TRUE(compositor->program && compositor->preview && compositor->previewIsLive);
    EXPECT_FALSE(compositor->studio || compositor->vertical);
    EXPECT_FALSE(compositor->previewIsLive());

    make(SwitcherEngine::Role::vertical);
    switcher->setStudioMode(false);
    EXPECT_TRUE(compositor->verticalPreviewIsLive());
    // Fire layers are drawn into Preview for the main role alone, so leaving studio mode doesn't
    // turn that on for the vertical one.
    EXPECT_FALSE(switcher->store()->fireInPreview());
    EXPECT_EQ(switcher->canvasSize(), (Size{1080, 1920}));

    make(SwitcherEngine::Role::studio);
    ASSERT_TRUE(compositor->studio);
    // A transition without tracks draws nothing, which makes it easy to tell from the staged scene
    // with its one layer. Passing no transition ends the scrub and brings that scene back.
    CustomTransition empty;
    switcher->scrubCustomTransition(empty, 0.5f);
    switcher->setScene(sceneWith("S", {"cam"}), true);
    EXPECT_TRUE(compositor->studio(clock.now()).layers.empty());  // the scrub, not the preview
    switcher->scrubCustomTransition(std::nullopt, 0);
    EXPECT_EQ(compositor->studio(clock.now()).layers.size(), 1u);
}

TEST_F(SwitcherEngineTest, CustomTakeWakesSourcesPlaysSoundsAndTurns3DText) {
    // The flag decides whether the source accepts a turn: the one built with true records yaws,
    // the other receives none.
    auto text = std::make_shared<test::FakeTransitionSource>(true);
    auto clip = std::make_shared<test::FakeTransitionSource>(false);
    compositor->sources = {{"text", text}, {"clip", clip}};
    CustomTransition custom;
    custom.duration = 1;
    LayerState textLayer("text");
    // The yaw runs from 0 at the start to 90 at the end, so halfway through it is 45. No source is
    // registered for "gone", yet its track is still listed and drawn.
    custom.tracks = {
        TransitionTrack{Uuid::generate(), "text", {{0, textLayer, 0, 0}, {1, textLayer, 90, 0}}},
        TransitionTrack{Uuid::generate(), "clip", {{0, LayerState("clip"), 0, 0}}},
        TransitionTrack{Uuid::generate(), "gone", {{0, LayerState("gone"), 0, 0}}}};
    custom.sounds = {TransitionSound{}, TransitionSound{}};
    int sounds = 0;
    switcher->playTransitionSound = [&](const TransitionSound&) { ++sounds; };
    stageAandB();

    switcher->takeCustom(custom);
    EXPECT_EQ(text->wakes, 1);
    EXPECT_EQ(clip->wakes, 1);
    EXPECT_EQ(sounds, 2);
    EXPECT_EQ(switcher->currentActiveCustom(), custom);
    EXPECT_EQ(switcher->customTransitionSourceIDs(),
              (std::set<std::string>{"clip", "gone", "text"}));
    // Building the plan is also what turns the text, so this single call accounts for the single
    // recorded yaw.
    const auto plan = compositor->program(clock.now() + 0.5);
    ASSERT_EQ(plan.layers.size(), 4u);  // the base scene, then the three tracks
    EXPECT_EQ(plan.layers[0].sourceID, "camB");
    ASSERT_EQ(text->yaws.size(), 1u);
    EXPECT_DOUBLE_EQ(text->yaws[0], 45);
    EXPECT_TRUE(clip->yaws.empty());

    queue.advance(1);
    EXPECT_EQ(switcher->programScene().name, "B");
    EXPECT_FALSE(switcher->currentActiveCustom());
}

TEST_F(SwitcherEngineTest, PreviewLeavesItsLoadedLayoutThroughTheCallback) {
    std::vector<std::pair<Uuid, std::string>> leaving;
    // Called with the layout's id and the Preview scene as it stands before being replaced, which
    // gives the receiver the edited content.
    switcher->onLeavingLoadedLayout = [&](const Uuid& id, const MixerScene& preview) {
        leaving.emplace_back(id, preview.name);
    };
    const MixerScene first = sceneWith("First", {"cam"});
    switcher->loadLayout(first);
    EXPECT_EQ(switcher->loadedLayoutID(), first.id);
    EXPECT_TRUE(leaving.empty());
    const MixerScene second = sceneWith("Second", {"cam"});
    switcher->loadLayout(second);
    ASSERT_EQ(leaving.size(), 1u);
    EXPECT_EQ(leaving[0], (std::pair<Uuid, std::string>{first.id, "First"}));

    switcher->takeBuiltIn(TransitionKind::cut, 0);  // the empty old Program is not staged
    // Preview was not replaced by this cut, so it is still tied to its layout and the callback
    // stays silent.
    EXPECT_EQ(switcher->loadedLayoutID(), second.id);
    EXPECT_EQ(leaving.size(), 1u);

    switcher->loadLayout(sceneWith("Third", {"cam"}));
    switcher->takeBuiltIn(TransitionKind::cut, 0);  // staging "Second" leaves "Third"
    // Loading "Third" reported "Second", and the swap then reported "Third", making three with
    // "First". The scene swapped into Preview isn't tied to a layout, even though it was once
    // loaded as one.
    ASSERT_EQ(leaving.size(), 3u);
    EXPECT_EQ(leaving[2].second, "Third");
    EXPECT_FALSE(switcher->loadedLayoutID());
}

// The render thread copies snapshots and builds plans while the main thread takes and cuts.
TEST_F(SwitcherEngineTest, RenderThreadReadsWhileTheMainThreadSwitches) {
    std::atomic<bool> stop = false;
    // Counts finished render passes. The main loop may end before the other thread has been
    // scheduled at all, so the test waits for ten passes before stopping it.
    std::atomic<int> frames = 0;
    std::thread render([&] {
        while (!stop.load()) {
            const auto plan = compositor->program(clock.now());
            const auto preview = compositor->preview();
            for (const auto& layer : plan.layers) EXPECT_FALSE(layer.sourceID.empty());
            // No scene set here has more than three layers, so a larger count would mean a
            // snapshot read in the middle of a change.
            EXPECT_LE(preview.layers.size(), 3u);
            (void)compositor->previewIsLive();
            frames.fetch_add(1);
        }
    });
    for (int i = 0; i < 400; ++i) {
        switcher->setScene(sceneWith("S" + std::to_string(i), {"cam", "logo", "title"}), true);
        if (i % 3 == 0) {
            switcher->takeBuiltIn(TransitionKind::cut, 0);
        } else {
            switcher->takeBuiltIn(i % 2 ? TransitionKind::matchMove : TransitionKind::slide, 0.2);
            // Completes the transition before the next round, which would otherwise have its
            // switch refused.
            queue.advance(0.2);
        }
        // Turns studio mode on at 0, 100, 200 and 300 and off at 50, 150, 250 and 350, so that
        // both ways of ending a switch meet the reader.
        if (i % 50 == 0) switcher->setStudioMode(i % 100 == 0);
    }
    while (frames.load() < 10) std::this_thread::yield();
    stop = true;
    // The thread uses locals of this test by reference, so it has to finish before they go out of
    // scope.
    render.join();
    EXPECT_FALSE(switcher->isTransitioning());
}

}  // namespace
}  // namespace qm
