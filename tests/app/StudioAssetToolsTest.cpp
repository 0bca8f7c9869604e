/*
 * Tests the media studio's tools for transitions, overlays, cues and layers against a whole
 * application model. A test puts an asset on the stage, which is a switcher of its own, calls a
 * tool on `MediaStudioModel`, and then checks the stores, the deck, the stage and the live
 * switchers. Much of the work is posted to the manual queue, so `runDue()` has to run before
 * results are read, and leaving it out shows what a tool does at once. Several tests also check
 * that the other switchers or the open draft did not change.
 */
#include <gtest/gtest.h>

#include "AppModelFixture.h"
#include "app/CueController.h"
#include "app/MediaStudioModel.h"
#include "control/deck/DeckStore.h"
#include "media/FireGraphicStore.h"
#include "sources/OverlayStore.h"
#include "switcher/SwitcherEngine.h"
#include "switcher/TransitionStore.h"

namespace qm {
namespace {

using test::AppModelFixture;
using test::PictureSource;

// The library's and the stage's tools over a whole model: what each one changes, and what it
// leaves alone.
class StudioAssetTools : public testing::Test {
  protected:
    // The order matters: the model must exist before sources are registered, and the studio is
    // made over a model that already has both stills and a deck. `tiles()` and the tools that add
    // tiles rely on that deck being the active one. The final `runDue()` finishes what opening the
    // studio posted, so each test starts from a settled state.
    void SetUp() override {
        f.build();
        for (const char* id : {"still:a", "still:b"})
            model().library().registerSource(std::make_shared<PictureSource>(id, id));
        model().deckStore().addDeck("Show");
        studio = std::make_unique<MediaStudioModel>(model(), f.queue);
        studio->studioAppeared();
        f.queue.runDue();
    }
    AppModel& model() { return *f.model; }
    SwitcherEngine& stage() { return model().studioSwitcher(); }
    // Runs the queue after the selection, so the asset is on the stage when this returns. Tests
    // that call `moveStaged()` or read the front layer depend on that.
    void select(std::optional<std::string> id) {
        studio->setSelectedID(std::move(id));
        f.queue.runDue();
    }
    // Works on a copy of each layer, so the move reaches the stage through `updateLayer`. It does
    // not run the queue, which lets a test act before any delayed save. If the source is not
    // staged, nothing happens.
    void moveStaged(const std::string& sourceID, Point center) {
        for (LayerState layer : stage().previewScene().layers) {
            if (layer.sourceID != sourceID) continue;
            layer.center = center;
            stage().updateLayer(layer);
        }
    }
    std::vector<DeckTile> tiles() { return model().deckStore().activeDeck()->tiles; }
    // Adds to the existing list and sets it whole, so earlier transitions stay. The returned copy
    // has the same id as the stored one, which the tests use to find it again.
    CustomTransition saved(const std::string& name) {
        CustomTransition transition;
        transition.name = name;
        transition.duration = 2;
        auto all = model().transitionStore().transitions();
        all.push_back(transition);
        model().transitionStore().setTransitions(all);
        return transition;
    }

    AppModelFixture f;
    // Declared after the fixture whose model and queue it uses, so it is destroyed before them.
    std::unique_ptr<MediaStudioModel> studio;
};

TEST_F(StudioAssetTools, OpeningATransitionSavesTheStageFirstAndKeepsAnOpenDraft) {
    const auto wipe = saved("Wipe");
    select("still:a");
    studio->makeDeckCue("still:a");
    moveStaged("still:a", {0.3, 0.7});
    // No time passes: the settle save has not run.
    const int token = studio->draft().restageToken();
    studio->openTransition(wipe);
    // Opening the transition takes the asset off the stage, so its new place has to be written to
    // the cue first or the move to (0.3, 0.7) would be lost.
    EXPECT_EQ(model().fireStore().graphics().front().center, (Point{0.3, 0.7}));
    EXPECT_EQ(studio->state().pane, StudioPane::builder);
    EXPECT_FALSE(studio->state().selectedID);
    EXPECT_EQ(studio->draft().editingID(), wipe.id);
    EXPECT_EQ(studio->draft().restageToken(), token + 1);
    f.queue.runDue();

    // An unsaved edit stays when the open transition is tapped again.
    studio->draft().addTrack("still:b");
    studio->openTransition(wipe);
    f.queue.runDue();
    // The saved transition has no tracks, so loading it again would leave 0 here; 1 shows that the
    // draft was kept. The second tap still restages, which brings the token to +2.
    EXPECT_EQ(studio->draft().tracks().size(), 1u);
    EXPECT_EQ(studio->draft().restageToken(), token + 2);
}

TEST_F(StudioAssetTools, TransitionRowsRehearseOnTheStageSetTakeAddATileAndDelete) {
    const auto wipe = saved("Wipe");
    const auto spin = saved("Spin");
    // Copies taken before the rehearsal, to show that it leaves the live program and preview as
    // they were.
    const MixerScene program = model().switcher().programScene();
    const MixerScene preview = model().switcher().previewScene();
    studio->rehearseTransition(wipe);
    EXPECT_TRUE(stage().isTransitioning());
    EXPECT_FALSE(model().switcher().isTransitioning());
    EXPECT_EQ(model().switcher().programScene(), program);
    EXPECT_EQ(model().switcher().previewScene(), preview);

    studio->useAsTakeTransition(spin);
    ASSERT_TRUE(model().switcher().selectedCustomTransition());
    EXPECT_EQ(model().switcher().selectedCustomTransition()->id, spin.id);
    // Choosing the take transition concerns the main switcher alone: the stage gets no selection
    // and the draft is not filled.
    EXPECT_FALSE(stage().selectedCustomTransition());
    EXPECT_TRUE(studio->draft().tracks().empty());

    studio->addDeckTile(DeckAction::withID(DeckAction::Case::fireTransition, wipe.id));
    ASSERT_EQ(tiles().size(), 1u);
    EXPECT_EQ(tiles().front().action,
              DeckAction::withID(DeckAction::Case::fireTransition, wipe.id));
    EXPECT_FALSE(tiles().front().label);

    studio->deleteTransition(wipe.id);
    ASSERT_EQ(model().transitionStore().transitions().size(), 1u);
    EXPECT_EQ(model().transitionStore().transitions().front().id, spin.id);
    // A second store reads what was saved, so the deletion is shown to have reached storage and
    // not just the list in memory.
    TransitionStore reread;
    ASSERT_EQ(reread.transitions().size(), 1u);
    EXPECT_EQ(reread.transitions().front().name, "Spin");
}

TEST_F(StudioAssetTools, AStoredOverlayIsStagedOnceAndDeletedOnlyPastItsCues) {
    const auto ticker = *model().overlayStore().add("Ticker", "<html></html>");
    const auto page = model().overlayStore().overlays().front();
    const std::string id = overlaySourceID(ticker.id);
    // Staging the same overlay again must reuse its source; the count below would be 2 if each
    // call registered a new one.
    for (int i = 0; i < 2; ++i) {
        studio->stageOverlay(ticker);
        f.queue.runDue();
    }
    EXPECT_EQ(std::count_if(model().library().sources().begin(), model().library().sources().end(),
                            [&](const auto& s) { return s->id() == id; }),
              1);
    EXPECT_EQ(studio->state().selectedID, id);

    // Fired by a cue: it asks, and only "Delete anyway" deletes.
    FireGraphic cue;
    cue.name = "Lower";
    // This link is what makes the overlay count as in use, and the cue's name appears in the usage
    // text.
    cue.overlayID = ticker.id;
    (void)model().fireStore().upsert(cue);
    studio->deleteOverlay(ticker.id);
    EXPECT_EQ(studio->state().deletingOverlayID, ticker.id);
    EXPECT_EQ(studio->state().deletingUsages, std::vector<std::string>{"Deck cue “Lower”"});
    EXPECT_EQ(model().overlayStore().overlays().size(), 1u);
    // Cancelling drops the request and keeps the overlay, so the next delete has to ask again
    // before `confirmDelete()` can act.
    studio->cancelDelete();
    EXPECT_EQ(model().overlayStore().overlays().size(), 1u);
    studio->deleteOverlay(ticker.id);
    studio->confirmDelete();
    EXPECT_TRUE(model().overlayStore().overlays().empty());
    EXPECT_FALSE(studio->state().deletingOverlayID);
    EXPECT_TRUE(model().library().sourceWithID(id)) << "the source in the show stays";

    // No cue: gone at once, page and index entry.
    const auto clock = *model().overlayStore().add("Clock", "<html></html>");
    studio->deleteOverlay(clock.id);
    EXPECT_FALSE(studio->state().deletingOverlayID);
    EXPECT_TRUE(model().overlayStore().overlays().empty());
    OverlayStore reread;
    EXPECT_TRUE(reread.overlays().empty());
}

TEST_F(StudioAssetTools, CuesAreMadeTestFiredWithTheStagedPlaceAndPutBackOnTheDeck) {
    select("still:a");
    studio->makeDeckCue("still:a");
    ASSERT_EQ(model().fireStore().graphics().size(), 1u);
    const Uuid first = model().fireStore().graphics().front().id;
    ASSERT_EQ(tiles().size(), 1u);
    EXPECT_TRUE(studio->isCueOnDeck(first));

    // The move is not followed by a queue run, so the cue must take its place from the stage as it
    // stands when fired.
    moveStaged("still:a", {0.25, 0.75});
    studio->toggleCueFire("still:a");
    CueController& cues = model().cues();
    EXPECT_TRUE(cues.activeFireIDs().contains(first));
    ASSERT_TRUE(cues.fireLayers().contains(first));
    EXPECT_EQ(cues.fireLayers().at(first).center, (Point{0.25, 0.75}));
    // The same call puts out a cue that is on air.
    studio->toggleCueFire("still:a");
    EXPECT_FALSE(cues.activeFireIDs().contains(first));

    // One asset can have several cues. The new one becomes the selected cue, and `cueForAsset`
    // then answers with it instead of the first, which is why the later calls act on `second`.
    studio->newCue("still:a");
    f.queue.runDue();
    ASSERT_EQ(model().fireStore().graphics().size(), 2u);
    const Uuid second = model().fireStore().graphics().back().id;
    EXPECT_EQ(studio->state().selectedCueID, second);
    EXPECT_EQ(studio->cueForAsset("still:a")->id, second);
    EXPECT_EQ(tiles().size(), 2u);

    // Removing the tile offers "Add to deck" again, which puts exactly one back.
    model().deckStore().removeTile(tiles().back().id);
    EXPECT_FALSE(studio->isCueOnDeck(second));
    // Both cues share the asset, so the tile is tied to the cue's id and not to the source.
    studio->addDeckTile(DeckAction::withID(DeckAction::Case::fireGraphic, second));
    EXPECT_TRUE(studio->isCueOnDeck(second));

    // Opening the settings leaves a pending edit on the cue controller, which is where the test
    // finds the cue to be edited.
    studio->openCueSettings(*studio->cueForAsset("still:a"));
    ASSERT_TRUE(cues.pendingFireGraphicEdit());
    EXPECT_EQ(cues.pendingFireGraphicEdit()->id, second);
}

TEST_F(StudioAssetTools, AnItemMadeACueIsStagedWithItsTile) {
    // Called with nothing selected: this one call has to select the item, make its cue and add the
    // tile.
    studio->makeCueFromItem("still:b");
    f.queue.runDue();
    EXPECT_EQ(studio->state().selectedID, "still:b");
    ASSERT_EQ(cuesUsing(model(), "still:b").size(), 1u);
    EXPECT_EQ(tiles().size(), 1u);
    EXPECT_FALSE(model().cues().pendingFireGraphicEdit()) << "no editor opens";
}

TEST_F(StudioAssetTools, AddAsLayerCopiesTheStageLayerToTheEditedCanvas) {
    select("still:a");
    // Cropped on the stage first, so the test can tell a copy of the staged layer from a fresh
    // layer made for the same source.
    LayerState cropped = stage().previewScene().layers.front();
    cropped.cropRect = Rect{{0.2, 0}, {0.8, 1}};
    stage().updateLayer(cropped);
    struct Case {
        EditCanvas canvas;
        SwitcherEngine* edited;
    };
    const Case cases[] = {{EditCanvas::horizontal, &model().switcher()},
                          {EditCanvas::vertical, &model().verticalSwitcher()}};
    for (const Case& c : cases) {
        model().settings().setEditCanvas(c.canvas);
        // The two canvases may start with different numbers of layers, so growth by one is what
        // counts.
        const auto before = c.edited->previewScene().layers.size();
        studio->addStagedAsLayer("still:a");
        const auto& layers = c.edited->previewScene().layers;
        ASSERT_EQ(layers.size(), before + 1);
        EXPECT_EQ(layers.back().sourceID, "still:a");
        EXPECT_EQ(layers.back().cropRect, cropped.cropRect);
        // The copy needs an id of its own, so that the layer on the canvas and the one on the
        // stage stay separate.
        EXPECT_NE(layers.back().id, cropped.id);
    }
    EXPECT_EQ(stage().previewScene().layers.size(), 1u);
    EXPECT_EQ(stage().previewScene().layers.front().id, cropped.id);
}

TEST_F(StudioAssetTools, TheBuilderFromTheStageStartsFromTheAssetUnlessADraftIsUnderWay) {
    select("still:a");
    const int token = studio->draft().restageToken();
    studio->openBuilderFromStage();
    f.queue.runDue();
    // The draft was empty, so it takes the staged asset as its first track and restages once.
    ASSERT_EQ(studio->draft().tracks().size(), 1u);
    EXPECT_EQ(studio->draft().tracks().front().sourceID, "still:a");
    EXPECT_FALSE(studio->state().selectedID);
    EXPECT_EQ(studio->state().pane, StudioPane::builder);
    EXPECT_EQ(studio->draft().restageToken(), token + 1);

    // Closing hides the builder but keeps its draft. Opening it again from "still:b" therefore
    // finds the track for "still:a" and leaves it alone.
    studio->closeBuilder();
    select("still:b");
    studio->openBuilderFromStage();
    f.queue.runDue();
    ASSERT_EQ(studio->draft().tracks().size(), 1u) << "the draft under way stays";
    EXPECT_EQ(studio->draft().tracks().front().sourceID, "still:a");

    // "New transition…" empties it without a restage.
    const int before = studio->draft().restageToken();
    studio->newTransition();
    EXPECT_TRUE(studio->draft().tracks().empty());
    EXPECT_EQ(studio->state().pane, StudioPane::builder);
    EXPECT_EQ(studio->draft().restageToken(), before);
}

}  // namespace
}  // namespace qm
