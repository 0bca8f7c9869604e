/*
 * Checks how layouts move between the layout store, the two switchers (16:9 and 9:16) and the
 * files on disk. The tests build the app model on a fixture whose queue stands still until a test
 * advances it, so transitions and delayed writes happen at known moments. One group applies,
 * takes, saves and copies layouts, one covers the session file, and one counts the automatic
 * writes of the loaded layout. The model must be built before the helpers that reach through it
 * are called, and a session file has to be in place before that.
 */
#include <gtest/gtest.h>

#include "AppModelFixture.h"
#include "app/LayoutStore.h"
#include "base/AppPaths.h"
#include "control/deck/DeckStore.h"
#include "render/CompositorEngine.h"
#include "scene/SceneJson.h"
#include "scene/SessionState.h"
#include "switcher/SwitcherEngine.h"
#include "switcher/TransitionStore.h"

namespace qm {
namespace {

using test::AppModelFixture;

// Positions and sizes are shares of the canvas: the default centre 0.5 and size 0.5 cover 0.25 to
// 0.75 on both axes.
LayerState layerOf(const std::string& source, Point center = {0.5, 0.5}, Size size = {0.5, 0.5}) {
    LayerState layer(source);
    layer.center = center;
    layer.size = size;
    return layer;
}

// The 9:16 design is left unset, so the result counts as a layout without one until a test assigns
// it.
MixerScene layoutWith(const std::string& name, const std::string& source) {
    MixerScene scene;
    scene.name = name;
    scene.layers.push_back(layerOf(source));
    return scene;
}

std::vector<LayerState> verticalDesign(const std::string& source) { return {layerOf(source)}; }

// Registers a custom transition in the store while building, because the tests apply layouts with
// that transition's id and the model has to find it there.
class ModelLayouts : public testing::Test {
  protected:
    AppModel& build() {
        auto& model = f.build();
        model.transitionStore().upsert(custom);
        return model;
    }
    // Adds a layout to the store and returns its stored id.
    Uuid store(const MixerScene& scene) {
        f.model->layoutStore().add(scene, scene.name);
        // The store appends, so the layout just added is the last one; its id is read from there
        // rather than from the scene passed in.
        return f.model->layoutStore().layouts().back().id;
    }
    std::string mainProgramSource() {
        const auto& layers = f.model->switcher().programScene().layers;
        // Calling front() on an empty vector is undefined, hence the check for a program without
        // layers.
        return layers.empty() ? "" : layers.front().sourceID;
    }
    std::string verticalProgramSource() {
        const auto& layers = f.model->verticalSwitcher().programScene().layers;
        return layers.empty() ? "" : layers.front().sourceID;
    }
    // Two seconds are longer than the transitions started here, so afterwards the program scenes
    // hold their final layers.
    void finishTransitions() { f.queue.advance(2); }

    AppModelFixture f;
    CustomTransition custom;
};

TEST_F(ModelLayouts, TakesAndLayoutsDriveTheRightSwitchers) {
    auto& model = build();
    auto& main = model.switcher();
    auto& vertical = model.verticalSwitcher();
    ASSERT_TRUE(main.studioMode());

    // CUT with a pending custom transition cuts and discards it.
    auto withDesign = layoutWith("Both", "camera:wide");
    withDesign.verticalLayers = verticalDesign("camera:tall");
    const auto both = store(withDesign);
    // In studio mode nothing goes to program yet. The transition's id is kept for the next take,
    // together with a mark that the vertical canvas is to be taken as well.
    model.layouts().applyLayoutWithTransition(both, custom.id);
    EXPECT_EQ(model.layouts().pendingTakeTransition(), custom.id);
    EXPECT_TRUE(model.layouts().verticalTakePending());
    model.layouts().take(main, TransitionKind::cut);
    EXPECT_FALSE(model.layouts().pendingTakeTransition());
    EXPECT_FALSE(main.isTransitioning());
    EXPECT_EQ(mainProgramSource(), "camera:wide");
    // ... and the pending vertical take is cut with it.
    EXPECT_FALSE(model.layouts().verticalTakePending());
    EXPECT_FALSE(vertical.isTransitioning());
    EXPECT_EQ(verticalProgramSource(), "camera:tall");

    // TAKE on the vertical switcher clears a pending transition unused.
    model.layouts().applyLayoutWithTransition(both, custom.id);
    model.layouts().take(vertical, std::nullopt);
    EXPECT_FALSE(model.layouts().pendingTakeTransition());
    EXPECT_FALSE(vertical.currentActiveCustom());
    finishTransitions();
    model.layouts().take(main, std::nullopt);  // the pending vertical take goes with the main one
    EXPECT_FALSE(main.currentActiveCustom());
    finishTransitions();

    // A vertical-only layout drives only the vertical switcher.
    MixerScene tallOnly;
    tallOnly.name = "Tall";
    tallOnly.verticalLayers = verticalDesign("camera:only-tall");
    const auto tall = store(tallOnly);
    // A copy, since the comparison below needs the scene as it was before the layout is applied.
    const auto mainPreview = main.previewScene();
    model.layouts().applyLayoutWithTransition(tall, std::nullopt);
    EXPECT_EQ(main.previewScene(), mainPreview);
    EXPECT_EQ(vertical.loadedLayoutID(), tall);
    EXPECT_EQ(vertical.previewScene().layers.at(0).sourceID, "camera:only-tall");

    // A layout without a 9:16 design unbinds the vertical switcher; with a custom transition the
    // binding stays.
    const auto wideOnly = store(layoutWith("Wide", "camera:w"));
    model.layouts().applyLayoutWithTransition(wideOnly, custom.id);
    EXPECT_EQ(vertical.loadedLayoutID(), tall);
    // The cut uses up the transition left pending by the apply above, so the next apply starts
    // with none.
    model.layouts().take(main, TransitionKind::cut);
    model.layouts().applyLayoutWithTransition(wideOnly, std::nullopt);
    EXPECT_FALSE(vertical.loadedLayoutID());
}

TEST_F(ModelLayouts, StudioOffRunsTheCustomTransitionOnBothAtOnce) {
    auto& model = build();
    // Only the main switcher is told, yet the vertical one must run the transition too.
    model.switcher().setStudioMode(false);
    auto withDesign = layoutWith("Both", "camera:wide");
    withDesign.verticalLayers = verticalDesign("camera:tall");
    model.layouts().applyLayoutWithTransition(store(withDesign), custom.id);
    EXPECT_EQ(model.switcher().currentActiveCustom(), custom);
    EXPECT_EQ(model.verticalSwitcher().currentActiveCustom(), custom);
    // The layout has gone straight to program, so there is no later take for the transition to
    // wait for.
    EXPECT_FALSE(model.layouts().pendingTakeTransition());
    finishTransitions();
    EXPECT_EQ(mainProgramSource(), "camera:wide");
    EXPECT_EQ(verticalProgramSource(), "camera:tall");
}

TEST_F(ModelLayouts, SavingCanvasesAndComparingThemWithTheirLayouts) {
    auto& model = build();
    auto& vertical = model.verticalSwitcher();
    vertical.addLayer(layerOf("camera:tall"));
    // Saving from the vertical switcher fills the 9:16 design alone and binds that switcher to the
    // new layout, so right afterwards there is no difference to report.
    model.layouts().saveCanvasAsLayout("", vertical);
    // Used only before the next layout is stored, as adding one may move the elements of the list.
    const auto& saved = model.layoutStore().layouts().back();
    EXPECT_EQ(saved.name, "Scene 1");
    EXPECT_TRUE(saved.layers.empty());
    ASSERT_TRUE(saved.verticalLayers);
    EXPECT_EQ(saved.verticalLayers->size(), 1u);
    EXPECT_EQ(vertical.loadedLayoutID(), saved.id);
    EXPECT_FALSE(model.layouts().loadedLayoutHasChanges(vertical));

    // A layout without a 9:16 design counts as an empty one.
    const auto wide = store(layoutWith("Wide", "camera:w"));
    // This binds the canvas without loading anything into it: it still holds its one layer against
    // none in the layout, which counts as a change.
    vertical.setLoadedLayoutID(wide);
    EXPECT_TRUE(model.layouts().loadedLayoutHasChanges(vertical));
    // The design is copied from the canvas, so the two now match without the canvas being touched.
    model.layouts().addVerticalDesign(wide);
    EXPECT_FALSE(model.layouts().loadedLayoutHasChanges(vertical));
    EXPECT_EQ(model.messageLog().lines().back(),
              "“Wide” now has a 9:16 design (seeded from the current vertical canvas) — clicking "
              "it switches both outputs. Fine-tune it on the 9:16 tab.");
    // Taking the design away also unbinds the vertical switcher that had this layout loaded.
    model.layouts().removeVerticalDesign(wide);
    EXPECT_FALSE(vertical.loadedLayoutID());
    EXPECT_FALSE(model.layoutStore().layout(wide)->verticalLayers);
}

TEST_F(ModelLayouts, CopyingALayerGivesTheSameShareOfTheOtherCanvasOnTopAndSelected) {
    auto& model = build();
    auto& main = model.switcher();
    auto& vertical = model.verticalSwitcher();
    vertical.addLayer(layerOf("camera:below"));
    main.addLayer(layerOf("camera:half"));
    model.layouts().copyLayerToVerticalCanvas(main.previewScene().layers.back().id);
    const auto& copied = vertical.previewScene().layers.back();
    EXPECT_EQ(copied.sourceID, "camera:half");
    // Being shares, the values carry over as they are although the canvases differ in shape: 0.5
    // stays 0.5.
    EXPECT_EQ(copied.center, (Point{0.5, 0.5}));
    EXPECT_EQ(copied.size, (Size{0.5, 0.5}));
    EXPECT_GT(copied.zOrder, vertical.previewScene().layers.front().zOrder);
    EXPECT_EQ(vertical.selectedLayerID(), copied.id);
    // An id that belongs to no layer is ignored, so the canvas keeps its two layers.
    model.layouts().copyLayerToVerticalCanvas(Uuid::generate());
    EXPECT_EQ(vertical.previewScene().layers.size(), 2u);
}

class ModelSessions : public testing::Test {
  protected:
    std::filesystem::path sessionFile() { return applicationSupportFile("session.json"); }
    AppModelFixture f;
};

TEST_F(ModelSessions, ABurstOfChangesWritesTheSessionOnceAndQuitWritesTheLatest) {
    auto& model = f.build();
    f.queue.advance(0.6);  // the write that follows construction
    model.flushSaves();    // the file is written off the main thread
    ASSERT_TRUE(std::filesystem::exists(sessionFile()));
    std::filesystem::remove(sessionFile());
    // The changes come at 0, 0.1, up to 0.4 s. When the loop ends at 0.5 s, only 0.1 s has passed
    // since the last one, and nothing may have been written.
    for (int i = 0; i < 5; ++i) {
        model.switcher().setTransitionDuration(1 + i);
        f.queue.advance(0.1);
    }
    // Without this wait a missing file would prove nothing, as a write could still be under way on
    // the other thread.
    model.flushSaves();
    EXPECT_FALSE(std::filesystem::exists(sessionFile()));
    // Now 0.55 s after the last change, by which time the write must have been made.
    f.queue.advance(0.45);
    model.flushSaves();
    ASSERT_TRUE(std::filesystem::exists(sessionFile()));
    // With the file gone a second write would show: if it is still absent two seconds later, the
    // burst caused just one.
    std::filesystem::remove(sessionFile());
    f.queue.advance(2);
    model.flushSaves();
    EXPECT_FALSE(std::filesystem::exists(sessionFile()));

    // The queue is not advanced after this change, so the 9 in the file can come only from the
    // direct save and not from the delayed one.
    model.switcher().setTransitionDuration(9);
    model.sessions().saveSession();  // what quitting runs
    model.flushSaves();
    const auto saved = Json::parse(test::readFile(sessionFile())).get<SessionState>();
    EXPECT_EQ(saved.duration, 9);
}

TEST_F(ModelSessions, TheSessionIsRestoredWithCrossfadeForAnUnknownTransition) {
    SessionState state;
    state.preview.layers.push_back(layerOf("camera:restored"));
    // No transition kind has this name. Only this field falls back; the others are still taken
    // from the file.
    state.transition = "wipe";
    state.duration = -1;
    state.lockAspect = false;
    // Has to happen before build(), which is when the session is read.
    test::writeFile(sessionFile(), Json(state).dump());
    auto& model = f.build();
    EXPECT_EQ(model.switcher().previewScene().layers.at(0).sourceID, "camera:restored");
    EXPECT_EQ(model.switcher().selectedTransition(), TransitionKind::crossfade);
    EXPECT_EQ(model.switcher().transitionDuration(), -1);
    EXPECT_FALSE(model.switcher().lockAspectRatio());
}

class ModelAutosave : public testing::Test {
  protected:
    // A model whose main switcher has a stored layout loaded; the initial writes have settled.
    AppModel& buildWithLoadedLayout() {
        auto& model = f.build();
        model.layoutStore().add(layoutWith("Show", "camera:a"), "Show");
        layout = model.layoutStore().layouts().back().id;
        model.layouts().applyLayoutWithTransition(layout, std::nullopt);
        // Loading a layout itself causes one delayed write. It must pass here, or the first count
        // in a test would include it.
        f.queue.advance(1);
        return model;
    }
    std::filesystem::file_time_type stamp() {
        return std::filesystem::last_write_time(f.model->layoutStore().fileURL());
    }
    // Counts the store's change signals as writes. The slot runs directly from the emit, so the
    // count is complete when the action returns, and it is disconnected because it refers to a
    // local variable.
    int writesDuring(const std::function<void()>& action) {
        int writes = 0;
        auto connection = QObject::connect(&f.model->layoutStore(), &LayoutStore::layoutsChanged,
                                           [&] { ++writes; });
        action();
        QObject::disconnect(connection);
        return writes;
    }

    AppModelFixture f;
    Uuid layout;
};

TEST_F(ModelAutosave, MovesAreWrittenAfterAPauseAndStructureChangesAtOnce) {
    auto& model = buildWithLoadedLayout();
    auto& main = model.switcher();
    ASSERT_EQ(main.loadedLayoutID(), layout);
    auto moved = main.previewScene().layers.at(0);
    EXPECT_EQ(writesDuring([&] {
                  // x runs through 0, 0.1, up to 0.4 with 0.1 s between the moves, which is too
                  // short a pause for the delayed write.
                  for (int i = 0; i < 5; ++i) {
                      moved.center.x = 0.1 * i;
                      main.updateLayer(moved);
                      f.queue.advance(0.1);
                  }
              }),
              0);
    // The last move is now 0.25 s old, so the single write comes, holding the last position: 0.1 *
    // 4 = 0.4.
    EXPECT_EQ(writesDuring([&] { f.queue.advance(0.15); }), 1);
    EXPECT_DOUBLE_EQ(model.layoutStore().layout(layout)->layers.at(0).center.x, 0.4);

    EXPECT_EQ(writesDuring([&] { main.addLayer(layerOf("camera:b")); }), 1);
    EXPECT_EQ(model.layoutStore().layout(layout)->layers.size(), 2u);
    // The added layer was written at once, but the same edit also leaves a delayed write behind,
    // which arrives here.
    EXPECT_EQ(writesDuring([&] { f.queue.advance(0.2); }), 1);

    // No loaded layout: nothing is written.
    main.setLoadedLayoutID(std::nullopt);
    EXPECT_EQ(writesDuring([&] {
                  main.addLayer(layerOf("camera:c"));
                  // A full second is well past the delay, so a write that was merely postponed
                  // would be counted too.
                  f.queue.advance(1);
              }),
              0);
}

TEST_F(ModelAutosave, LoadingALayoutWritesOnlyAfterThePause) {
    auto& model = f.build();
    model.layoutStore().add(layoutWith("Show", "camera:a"), "Show");
    const auto id = model.layoutStore().layouts().back().id;
    // Lets earlier writes pass, so that the counts below belong to the loading alone.
    f.queue.advance(1);
    // Loading replaces the canvas's layers, yet it is not treated like a structure change made by
    // hand, which is written at once.
    EXPECT_EQ(writesDuring([&] { model.layouts().applyLayoutWithTransition(id, std::nullopt); }),
              0);
    EXPECT_EQ(writesDuring([&] { f.queue.advance(0.2); }), 1);
}

TEST_F(ModelAutosave, AVerticalEditBindsTheVerticalCanvasToTheMainLayout) {
    auto& model = buildWithLoadedLayout();
    auto& vertical = model.verticalSwitcher();
    vertical.addLayer(layerOf("camera:v"));
    EXPECT_FALSE(vertical.loadedLayoutID());  // editing the 16:9 canvas

    model.settings().setEditCanvas(EditCanvas::vertical);
    // The pin keeps the canvas unbound even while it is the one being edited.
    model.layouts().setVerticalScratchPinned(true);
    vertical.addLayer(layerOf("camera:w"));
    EXPECT_FALSE(vertical.loadedLayoutID());

    model.layouts().setVerticalScratchPinned(false);
    // With the pin off, the next edit binds the canvas to the layout loaded on the main switcher.
    vertical.addLayer(layerOf("camera:x"));
    EXPECT_EQ(vertical.loadedLayoutID(), layout);
    f.queue.advance(0.3);
    ASSERT_TRUE(model.layoutStore().layout(layout)->verticalLayers);
    // The layers added while the canvas was unbound are still on it, so v and w are saved along
    // with x.
    EXPECT_EQ(model.layoutStore().layout(layout)->verticalLayers->size(), 3u);
}

TEST_F(ModelAutosave, AShowSwitchWritesBothCanvasesIntoTheOldShowsFile) {
    auto& model = buildWithLoadedLayout();
    auto& decks = model.deckStore();
    const auto oldDeck = decks.activeDeck()->id;
    EXPECT_EQ(model.layoutStore().fileURL().filename(), LayoutStore::fileNameForDeck(oldDeck));
    // Bound by hand, because the 16:9 canvas is the one being edited and a vertical edit would not
    // bind by itself.
    model.verticalSwitcher().setLoadedLayoutID(layout);
    model.verticalSwitcher().addLayer(layerOf("camera:tall"));
    model.switcher().addLayer(layerOf("camera:extra"));
    decks.addDeck("Show 2");
    // No time passes between the edits and the switch, so whatever still waits for its delay has
    // to be written by the switch itself, and before the store moves to the new show's file.
    decks.setActiveDeckID(decks.decks().back().id);

    EXPECT_FALSE(model.switcher().loadedLayoutID());
    EXPECT_FALSE(model.verticalSwitcher().loadedLayoutID());
    EXPECT_EQ(model.layoutStore().fileURL().filename(),
              LayoutStore::fileNameForDeck(decks.decks().back().id));
    EXPECT_TRUE(model.layoutStore().layouts().empty());
    // A second store on the old show's file reads what reached the disk, not what the model holds
    // in memory.
    LayoutStore old(LayoutStore::fileNameForDeck(oldDeck));
    ASSERT_EQ(old.layouts().size(), 1u);
    // The loaded layer and camera:extra.
    EXPECT_EQ(old.layouts()[0].layers.size(), 2u);
    ASSERT_TRUE(old.layouts()[0].verticalLayers);
    EXPECT_EQ(old.layouts()[0].verticalLayers->size(), 1u);

    // Re-selecting the active show does nothing.
    const auto file = model.layoutStore().fileURL();
    // This id is not in the new show's empty store. It serves as a marker: a real switch would
    // clear it, as the one above did.
    model.switcher().setLoadedLayoutID(layout);
    decks.setActiveDeckID(decks.decks().back().id);
    EXPECT_EQ(model.switcher().loadedLayoutID(), layout);
    EXPECT_EQ(model.layoutStore().fileURL(), file);
}

TEST_F(ModelAutosave, ThumbnailScenesReachTheCompositorAndLiveSourcesAreStamped) {
    auto& model = f.build();
    MixerScene both = layoutWith("Both", "camera:a");
    both.verticalLayers = verticalDesign("camera:v");
    MixerScene tall;
    tall.verticalLayers = verticalDesign("camera:t");
    MixerScene neither;
    model.layoutStore().add(both, "Both");
    model.layoutStore().add(tall, "Tall");
    model.layoutStore().add(neither, "Neither");
    const auto& stored = model.layoutStore().layouts();
    // Each thumbnail has a tick of its own among fifteen; what the compositor was given is what it
    // renders.
    for (int i = 0; i < 6; ++i) f.tick();
    EXPECT_TRUE(model.engine().thumbnail(stored[0].id));
    // Without 16:9 layers the thumbnail is made from the 9:16 design; the layout with neither gets
    // none.
    EXPECT_TRUE(model.engine().thumbnail(stored[1].id));
    EXPECT_FALSE(model.engine().thumbnail(stored[2].id));

    // Sources used only by stored layouts do not count as live, even though their thumbnails are
    // rendered. A layer on the switcher counts at once, with no tick in between.
    EXPECT_EQ(model.library().liveSourceIDs(), std::set<std::string>{});
    model.switcher().addLayer(layerOf("camera:on-air"));
    EXPECT_EQ(model.library().liveSourceIDs(), std::set<std::string>{"camera:on-air"});
}

}  // namespace
}  // namespace qm
