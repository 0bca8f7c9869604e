/*
 * Drives MediaStudioModel through a fixture-built AppModel and a task queue whose time the tests
 * move by hand. A test typically stores a cue in the fire store, selects its asset so that a layer
 * is staged on the studio switcher, edits that layer, then advances the queue and reads back what
 * reached the cue. Selections are followed up when the queue runs, so it has to run before the
 * stage is read. A counter on the store's change signal shows whether a save happened at all.
 */
#include <gtest/gtest.h>

#include "AppModelFixture.h"
#include "app/MediaStudioModel.h"
#include "control/deck/DeckStore.h"
#include "media/FireGraphicStore.h"
#include "switcher/SwitcherEngine.h"

namespace qm {
namespace {

using test::AppModelFixture;
using test::PictureSource;

// The studio holds on to the model and queue inside `f`, so `f` is declared first and the studio
// is destroyed before it.
class MediaStudioModelTest : public testing::Test {
  protected:
    void SetUp() override {
        f.build();
        for (const char* id : {"still:a", "still:b"})
            model().library().registerSource(std::make_shared<PictureSource>(id, id));
        studio = std::make_unique<MediaStudioModel>(model(), f.queue);
        studio->studioAppeared();
        // Connected once the studio has appeared, so `writes` counts the store's change signals
        // from here on, including those the tests cause themselves.
        QObject::connect(&model().fireStore(), &FireGraphicStore::graphicsChanged,
                         [this] { ++writes; });
        f.queue.runDue();
    }

    AppModel& model() { return *f.model; }
    SwitcherEngine& stage() { return model().studioSwitcher(); }
    const MixerScene& staged() { return stage().previewScene(); }

    // Stores a quarter-size cue. With `withState` its look gets no centre of its own and carries
    // enter and exit times, so a test can tell what the stage takes from the cue and what it drops
    // from the look.
    FireGraphic cue(const std::string& name, const std::string& sourceID, Point center,
                    bool withState = false) {
        FireGraphic made;
        made.name = name;
        made.sourceID = sourceID;
        made.center = center;
        made.size = {0.25, 0.25};
        if (withState) {
            LayerState look(sourceID);
            look.opacity = 0.5;
            look.animation.enterAt = 12;
            look.animation.exitAt = 13;
            made.state = look;
        }
        (void)model().fireStore().upsert(made);
        // The upsert above is a change of the store too; without the reset it would count as a
        // write by the studio.
        writes = 0;
        return made;
    }
    // Dereferences the lookup directly, so the id must be that of a cue already in the store.
    const FireGraphic& stored(const Uuid& id) { return *model().fireStore().find(id); }

    void select(std::optional<std::string> id) {
        studio->setSelectedID(std::move(id));
        f.queue.runDue();
    }
    // Moves the staged layer of `sourceID` to `center`.
    void move(const std::string& sourceID, Point center) {
        // The loop variable is a copy: the new centre reaches the staged scene through
        // updateLayer, the same way an edit on the stage would.
        for (LayerState layer : staged().layers) {
            if (layer.sourceID != sourceID) continue;
            layer.center = center;
            stage().updateLayer(layer);
        }
    }
    void wait(double seconds) { f.queue.advance(seconds); }

    AppModelFixture f;
    std::unique_ptr<MediaStudioModel> studio;
    int writes = 0;
};

// The look was saved with half opacity and times 12 and 13. The stage keeps the opacity and the
// layer id, takes centre and size from the cue, and clears both times.
TEST_F(MediaStudioModelTest, ASavedLookStagesExactlyAtTheCuesPlaceAndIsSelected) {
    const auto saved = cue("A", "still:a", {0.2, 0.3}, true);
    select("still:a");
    ASSERT_EQ(staged().layers.size(), 1u);
    const LayerState& layer = staged().layers.front();
    EXPECT_EQ(staged().name, "Studio");
    EXPECT_EQ(layer.id, saved.state->id);
    EXPECT_EQ(layer.opacity, 0.5);
    EXPECT_EQ(layer.center, (Point{0.2, 0.3}));
    EXPECT_EQ(layer.size, (Size{0.25, 0.25}));
    EXPECT_FALSE(layer.animation.enterAt);
    EXPECT_FALSE(layer.animation.exitAt);
    EXPECT_EQ(stage().selectedLayerID(), layer.id);
    EXPECT_EQ(model().library().studioWakeIDs(), std::set<std::string>{"still:a"});
    EXPECT_EQ(studio->stageSubtitle(), "editing cue “A”");
}

// With two cues on one asset, selecting the asset stages the first. The move to 0.4 therefore
// belongs to the first cue even before a cue id is set, and is written there when the second takes
// the stage. Going back writes 0.6 into the second and stages the first at its stored 0.4.
TEST_F(MediaStudioModelTest, TheSecondCueGetsTheStageAfterItIsWrittenIntoTheFirst) {
    const auto first = cue("First", "still:a", {0.2, 0.2});
    const auto second = cue("Second", "still:a", {0.8, 0.8});
    select("still:a");
    EXPECT_EQ(staged().layers.front().center, (Point{0.2, 0.2}));
    move("still:a", {0.4, 0.4});
    studio->setSelectedCueID(second.id);
    studio->setSelectedCueID(first.id);  // only the last set counts
    studio->setSelectedCueID(second.id);
    f.queue.runDue();
    EXPECT_EQ(stored(first.id).center, (Point{0.4, 0.4})) << "no cue was being edited yet";
    EXPECT_EQ(staged().layers.front().center, (Point{0.8, 0.8}));
    EXPECT_EQ(studio->stageSubtitle(), "editing cue “Second”");
    move("still:a", {0.6, 0.6});
    studio->setSelectedCueID(first.id);
    f.queue.runDue();
    EXPECT_EQ(stored(second.id).center, (Point{0.6, 0.6}));
    EXPECT_EQ(staged().layers.front().center, (Point{0.4, 0.4}));
}

TEST_F(MediaStudioModelTest, TheStageIsWrittenHalfASecondAfterItStopsChanging) {
    const auto saved = cue("A", "still:a", {0.2, 0.2}, true);
    select("still:a");
    // Lets the write that follows staging a look pass, so that the count below starts from a
    // settled stage.
    wait(1);
    writes = 0;
    move("still:a", {0.5, 0.5});
    wait(0.3);
    move("still:a", {0.6, 0.6});  // the wait starts again
    // 0.79 s after the first move but 0.49 s after the second, so a wait that did not restart
    // would already have written here. The next 0.02 s crosses the half second.
    wait(0.49);
    EXPECT_EQ(writes, 0);
    wait(0.02);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(stored(saved.id).center, (Point{0.6, 0.6}));
    EXPECT_EQ(stored(saved.id).state->center, (Point{0.6, 0.6}));
    // The new number must be in the file as well as in memory; the cue was stored with 0.2, so 0.6
    // can come only from the move.
    const auto file = test::readFile(model().fireStore().fileURL());
    EXPECT_NE(file.find("0.6"), std::string::npos);
    wait(5);
    EXPECT_EQ(writes, 1) << "no change, no write";
}

TEST_F(MediaStudioModelTest, AnAssetWithoutACueStoresNothingAndACueWithoutALookGetsOne) {
    select("still:b");
    move("still:b", {0.1, 0.1});
    wait(1);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(studio->stageSubtitle(), "");
    // This cue has a place but no look. Staging it and waiting past the half second is enough to
    // give it one, without any edit, at the cue's own centre.
    const auto bare = cue("A", "still:a", {0.3, 0.3});
    select("still:a");
    wait(0.6);
    EXPECT_EQ(writes, 1);
    ASSERT_TRUE(stored(bare.id).state);
    EXPECT_EQ(stored(bare.id).state->center, (Point{0.3, 0.3}));
}

TEST_F(MediaStudioModelTest, AnotherAssetNeverTakesTheCueOfTheFirst) {
    const auto cueA = cue("A", "still:a", {0.2, 0.2}, true);
    const auto cueB = cue("B", "still:b", {0.7, 0.7}, true);
    select("still:a");
    studio->setSelectedCueID(cueA.id);
    f.queue.runDue();
    move("still:a", {0.3, 0.3});
    // The asset changes before the half second is over. The pending 0.3 must still go to the cue
    // of still:a, and the layer of still:b must not end up in that cue's look.
    select("still:b");
    wait(1);
    EXPECT_EQ(stored(cueA.id).center, (Point{0.3, 0.3}));
    EXPECT_EQ(stored(cueA.id).state->sourceID, "still:a");
    EXPECT_EQ(stored(cueB.id).center, (Point{0.7, 0.7}));
    // A cue id of another asset writes nothing.
    move("still:b", {0.9, 0.9});
    // Selecting still:b and waiting may have written its cue, so the count restarts before the
    // direct call with the mismatched pair.
    writes = 0;
    studio->saveStageIntoCue("still:b", cueA.id);
    EXPECT_EQ(writes, 0);
}

// Each way out comes 0.1 s after the move, inside the half second, so the new place survives only
// if leaving does not drop the pending write.
TEST_F(MediaStudioModelTest, ClearingClosingOrQuittingRightAfterAMoveKeepsIt) {
    struct Case {
        const char* name;
        std::function<void()> leave;
    };
    const Case cases[] = {
        {"clear", [this] { studio->clearStage(); }},
        {"close", [this] { studio->studioDisappeared(); }},
        {"quit", [this] { studio.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The quit round destroys the studio and the close round ends its window, so each round
        // starts with a new one.
        studio = std::make_unique<MediaStudioModel>(model(), f.queue);
        studio->studioAppeared();
        // Cues of earlier rounds stay in the store for the same asset, which is why the round's
        // own cue is selected by id below.
        const auto saved = cue(c.name, "still:a", {0.2, 0.2}, true);
        select("still:a");
        studio->setSelectedCueID(saved.id);
        f.queue.runDue();
        move("still:a", {0.45, 0.55});
        wait(0.1);
        if (std::string(c.name) == "quit") studio->studioDisappeared();  // the view goes first
        c.leave();
        // After the quit round `studio` is null; from here on only the queue and the store are
        // used.
        wait(1);
        EXPECT_EQ(stored(saved.id).center, (Point{0.45, 0.55}));
    }
}

TEST_F(MediaStudioModelTest, TheBuildersStageIsNeverWrittenAndClearingResetsEverything) {
    const auto saved = cue("A", "still:a", {0.2, 0.2}, true);
    select("still:a");
    wait(1);  // the first settle drops the look's move times
    writes = 0;
    studio->draft().addTrack("still:b");
    studio->openBuilder();
    EXPECT_EQ(studio->stageSubtitle(), "transition stages edit here");
    // The builder puts its own scene on the stage at each restage.
    const auto putBuildScene = [&] {
        // The build scene shows the cue's own asset at 0.9, so a save that looked at the source id
        // alone would overwrite the cue's 0.2.
        MixerScene build;
        build.name = "Build";
        LayerState layer("still:a");
        layer.center = {0.9, 0.9};
        build.layers = {layer};
        stage().setScene(build, true);
    };
    putBuildScene();
    wait(1);
    // Even an explicit save is refused while the builder has the stage.
    studio->saveStageIntoCue("still:a", std::nullopt);
    EXPECT_EQ(writes, 0);

    // Selecting closes the builder; the draft keeps its tracks.
    select("still:b");
    EXPECT_EQ(studio->state().pane, StudioPane::none);
    EXPECT_EQ(studio->draft().tracks().size(), 1u);
    EXPECT_EQ(stored(saved.id).center, (Point{0.2, 0.2}));

    studio->openBuilder();
    putBuildScene();
    // Clearing normally keeps a pending edit, but here the stage holds the build scene, so nothing
    // may be written. Unlike selecting an asset, clearing also empties the draft.
    studio->clearStage();
    wait(1);
    EXPECT_EQ(writes, 0);
    EXPECT_TRUE(studio->draft().tracks().empty());
    EXPECT_EQ(studio->state().pane, StudioPane::none);
    EXPECT_FALSE(studio->state().selectedID);
    EXPECT_TRUE(staged().layers.empty());
    EXPECT_TRUE(model().library().studioWakeIDs().empty());
    EXPECT_FALSE(stage().selectedLayerID());
}

TEST_F(MediaStudioModelTest, AddingWhileBuildingMakesATrackElseSelects) {
    studio->openBuilder();
    // Compared with the value afterwards: adding an asset to the open builder asks for exactly one
    // restage and leaves the selection empty.
    const int token = studio->draft().restageToken();
    studio->assetAdded("still:b");
    f.queue.runDue();
    ASSERT_EQ(studio->draft().tracks().size(), 1u);
    EXPECT_EQ(stage().selectedLayerID(), studio->draft().tracks().front().id);
    EXPECT_EQ(studio->draft().restageToken(), token + 1);
    EXPECT_FALSE(studio->state().selectedID);
    studio->closeBuilder();
    studio->assetAdded("still:b");
    f.queue.runDue();
    EXPECT_EQ(studio->state().selectedID, "still:b");
    EXPECT_EQ(staged().layers.front().sourceID, "still:b");

    // Up 500 from 320, then down 500 from where that left it, then down to the floor.
    for (auto [drag, height] : {std::pair{-500.0, 680.0}, {500.0, 180.0}, {500.0, 140.0}}) {
        // Drag values are offsets from the height at the start of the drag, and up is negative.
        // From 320, −500 would give 820 and stops at 680; the next drag gives 680 − 500 = 180; the
        // last would give −320 and stops at 140. Ending each drag makes the next one start from
        // the new height.
        studio->paneDragChanged(0);
        studio->paneDragChanged(drag);
        studio->paneDragEnded();
        EXPECT_EQ(studio->state().builderHeight, height);
    }
}

TEST_F(MediaStudioModelTest, TheActiveDeckOrElseTheFirstHoldsTheCue) {
    const auto saved = cue("A", "still:a", {0.2, 0.2});
    EXPECT_FALSE(studio->isCueOnDeck(saved.id)) << "no decks";
    Deck first;
    first.name = "One";
    DeckTile tile;
    tile.action = DeckAction::withID(DeckAction::Case::fireGraphic, saved.id);
    first.tiles = {tile};
    Deck second;
    second.name = "Two";
    model().deckStore().setDecks({first, second});
    // An active id that matches no deck falls back to the first deck, which holds the tile. Once
    // the empty second deck is active, the first is no longer consulted.
    model().deckStore().setActiveDeckID(Uuid::generate());  // names no deck
    EXPECT_TRUE(studio->isCueOnDeck(saved.id));
    model().deckStore().setActiveDeckID(second.id);
    EXPECT_FALSE(studio->isCueOnDeck(saved.id));
}

// No scene uses still:b; being staged is what makes it live. Closing the window empties the stage
// and so ends that.
TEST_F(MediaStudioModelTest, AStagedStillOnNoSceneIsLiveUntilTheWindowCloses) {
    select("still:b");
    EXPECT_TRUE(model().library().liveSourceIDs().count("still:b"));
    studio->studioDisappeared();
    EXPECT_FALSE(model().library().liveSourceIDs().count("still:b"));
    EXPECT_TRUE(staged().layers.empty());
}

}  // namespace
}  // namespace qm
