/*
 * Drives TransitionBuilderController as the builder's interface would and follows each action to
 * the draft, the studio stage, the store, the sound mixer and the pixels. Control runs both ways:
 * edits in the draft reach the stage as a scene named "Build" on a restage, and changes made on
 * the stage are captured back into the selected stage of a track. Raising the draft's restage
 * token, as addLayer does, requests such a restage. Time moves when a test advances the clock and
 * runs the queue.
 */
#include <fstream>
#include <numbers>

#include "BuilderFixture.h"
#include "base/JsonFile.h"
#include "media/SFXStore.h"
#include "ui/builder/MovePresets.h"

namespace qm {
namespace {

using test::BuilderFixture;

// Throws for an unknown name, so a misspelt preset stops the test instead of applying nothing. The
// rows are not copied; the reference leads into the preset list.
const std::vector<PresetRow>& presetNamed(const std::string& name) {
    for (const auto& section : movePresetSections())
        for (const auto& preset : section.presets)
            if (preset.name == name) return preset.rows;
    throw std::runtime_error("no preset " + name);
}

class TransitionBuilderControllerTest : public BuilderFixture {};

TEST_F(TransitionBuilderControllerTest, SelectionFollowsItsRules) {
    makeController();
    // No tracks: nothing selected, an empty "Build" scene, nothing to save.
    controller->appear();
    EXPECT_EQ(controller->selectedTrack(), nullptr);
    EXPECT_EQ(stage().previewScene().name, "Build");
    EXPECT_TRUE(stage().previewScene().layers.empty());
    EXPECT_FALSE(controller->canSave());

    const Uuid a = addLayer("wide");
    const Uuid b = addLayer("tall");
    // The first layer added is selected, and adding a second does not take the selection from it.
    EXPECT_EQ(controller->selTrackID(), a);
    struct Case {
        const char* name;
        bool canSave;
    };
    // Blanks and tabs do not count as a name. Blanks around a real name are allowed, and the next
    // test shows that they are stored as typed.
    for (const Case& c : {Case{"   ", false}, Case{" \t", false}, Case{" x ", true}}) {
        SCOPED_TRACE(c.name);
        draft.setName(c.name);
        EXPECT_EQ(controller->canSave(), c.canSave);
    }

    // The stage's selection is followed, an unknown or cleared one is not.
    stage().setSelectedLayerID(b);
    EXPECT_EQ(controller->selTrackID(), b);
    stage().setSelectedLayerID(Uuid::generate());
    stage().setSelectedLayerID(std::nullopt);
    EXPECT_EQ(controller->selTrackID(), b);

    // A removed selection falls back to the first track at once and is repaired at the restage.
    draft.removeTrack(b);
    EXPECT_EQ(controller->selTrackID(), b);
    EXPECT_EQ(controller->selectedTrack()->id, a);
    draft.setRestageToken(draft.restageToken() + 1);
    EXPECT_EQ(controller->selTrackID(), a);

    // endScrub with the scrub off leaves even the stage selection alone.
    stage().setSelectedLayerID(std::nullopt);
    controller->endScrub();
    EXPECT_FALSE(stage().selectedLayerID());
}

TEST_F(TransitionBuilderControllerTest, SavesUpdatesAndStartsAnew) {
    makeController();
    addLayer("wide");
    draft.setName(" Swoosh ");
    controller->save();
    ASSERT_EQ(model().transitionStore().transitions().size(), 1u);
    // A copy, because the store's list is emptied below while the id is still needed.
    const CustomTransition saved = model().transitionStore().transitions().front();
    EXPECT_EQ(saved.name, " Swoosh ");
    // Saving makes the draft an edit of the stored transition, so the next save updates it instead
    // of adding another.
    EXPECT_EQ(draft.editingID(), saved.id);

    // "Update" after the stored transition was deleted adds it again under its id.
    model().transitionStore().setTransitions({});
    controller->save();
    ASSERT_EQ(model().transitionStore().transitions().size(), 1u);
    EXPECT_EQ(model().transitionStore().transitions().front().id, saved.id);

    // "New" while editing leaves the stored transition alone.
    controller->newTransition();
    EXPECT_FALSE(draft.editingID());
    EXPECT_TRUE(draft.tracks().empty());
    EXPECT_EQ(model().transitionStore().transitions().size(), 1u);
    // Starting anew also clears the stage, not just the draft.
    EXPECT_TRUE(stage().previewScene().layers.empty());
}

TEST_F(TransitionBuilderControllerTest, AFailedSaveIsReportedAndTheNextUpdateWritesAgain) {
    makeController();
    addLayer("wide");
    draft.setName("Lost");
    const auto file = model().transitionStore().fileURL();
    const auto folder = file.parent_path();
    // A plain file takes the folder's place, so the store can neither open nor create anything
    // below that path. Unlike removed permissions, this also stops a privileged user.
    std::filesystem::rename(folder, folder.string() + ".away");
    {
        std::ofstream blocker(folder);
        blocker << "not a folder";
    }
    controller->save();
    ASSERT_TRUE(controller->saveError());
    // rfind with position 0 tests for a prefix. The rest of the message is the cause of the
    // failure, whose wording the test leaves open.
    EXPECT_EQ(controller->saveError()->rfind("Couldn't save transition “Lost”: ", 0), 0u)
        << *controller->saveError();
    // The transition stays in memory and the draft keeps its editing id although nothing was
    // written, so the next save is an update. The error is also logged.
    EXPECT_EQ(model().transitionStore().transitions().size(), 1u);
    EXPECT_TRUE(draft.editingID());
    EXPECT_NE(std::find(model().messageLog().lines().begin(), model().messageLog().lines().end(),
                        *controller->saveError()),
              model().messageLog().lines().end());

    std::filesystem::remove(folder);
    std::filesystem::rename(folder.string() + ".away", folder);
    // Nothing was edited since the failure. The save must still write, rather than conclude from
    // the unchanged transition that there is nothing to do.
    controller->save();
    EXPECT_FALSE(controller->saveError());
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(TransitionBuilderControllerTest, RestageComposesAndCaptureReadsBack) {
    makeController();
    const Uuid other = Uuid::generate();
    stage().setSelectedLayerID(other);
    controller->appear();
    EXPECT_EQ(stage().selectedLayerID(), other);  // an empty draft keeps the stage's selection

    const Uuid wide = addLayer("wide");
    const Uuid tall = addLayer("tall");
    // New tracks: the larger side is the scale, the box has the source's aspect.
    struct Case {
        Uuid id;
        double width, height;
    };
    // The tall still is 0.2 high and 0.2 × 0.31640625 = 0.06328125 wide, the factor being (1080 /
    // 1920) squared on a 16:9 canvas. The wide one has the canvas's own aspect, so its fractions
    // are equal.
    for (const Case& c : {Case{wide, 0.2, 0.2}, Case{tall, 0.2 * 0.31640625, 0.2}}) {
        const LayerState* layer = stageLayer(c.id);
        ASSERT_TRUE(layer);
        EXPECT_NEAR(layer->size.width, c.width, 1e-6);
        EXPECT_NEAR(layer->size.height, c.height, 1e-6);
        EXPECT_TRUE(layer->fill);
    }
    EXPECT_EQ(stage().selectedLayerID(), wide);
    // The capture that followed gave each selected stage its base.
    EXPECT_TRUE(track(0).stages[0].base);
    EXPECT_FALSE(track(0).stages[1].base);

    // 90° composes to the float π/2 and reads back as its degrees.
    controller->setSelectedYaw(0);  // restages
    // Changing the draft directly does not recompose the stage, so restage() has to follow.
    auto tracks = draft.tracks();
    tracks[0].stages[0].k.rotationDeg = 90;
    draft.setTracks(tracks);
    controller->restage();
    EXPECT_EQ(stageLayer(wide)->rotation, static_cast<float>(std::numbers::pi / 2));
    // The float nearest to π/2 is about 4.4e-8 too large, which is 0.0000025 in degrees. The
    // captured value replaces the exact 90 in the draft.
    EXPECT_NEAR(track(0).stages[0].k.rotationDeg, 90.0000025, 1e-6);
    EXPECT_NE(track(0).stages[0].k.rotationDeg, 90);

    // A drag rewrites the keyframe and the base; a crop only the base.
    LayerState moved = *stageLayer(wide);
    moved.center = {0.25, 0.75};
    stage().updateLayer(moved);
    EXPECT_EQ(track(0).stages[0].k.posX, 0.25);
    EXPECT_EQ(track(0).stages[0].k.posY, 0.75);
    EXPECT_EQ(track(0).stages[0].base->center.x, 0.25);
    const Keyframe before = track(0).stages[0].k;
    LayerState cropped = *stageLayer(wide);
    // The crop starts at x = 0.1 and is 0.8 wide. A keyframe has no part in it, so the captured
    // pose must equal the one before to the last bit.
    cropped.cropRect = {{0.1, 0}, {0.8, 1}};
    stage().updateLayer(cropped);
    EXPECT_EQ(track(0).stages[0].k, before);
    EXPECT_EQ(track(0).stages[0].base->cropRect.minX(), 0.1);

    // A scene of another name changes nothing, even with the tracks' ids.
    const auto unchanged = draft.tracks();
    // Ids alone do not make a scene the builder's. The capture also goes by the name "Build", so
    // moving a layer in this copy must not reach the draft.
    MixerScene elsewhere = stage().previewScene();
    elsewhere.name = "Not build";
    elsewhere.layers[0].center = {0.9, 0.9};
    stage().setScene(elsewhere, true);
    EXPECT_EQ(draft.tracks(), unchanged);
    (void)tall;
}

// A restaged tall still keeps its aspect however often it comes back, and so do its compiled
// and reloaded keyframes.
TEST_F(TransitionBuilderControllerTest, ATallStillKeepsItsAspectThroughRestagesAndSaves) {
    makeController();
    const Uuid tall = addLayer("tall");
    auto tracks = draft.tracks();
    tracks[0].stages[0].k.scale = 0.5;
    tracks[0].stages[1].k.scale = 0.5;
    draft.setTracks(tracks);
    // Appearing and each selection composes a stage and captures it again. If the capture took the
    // width for the scale, 0.5 would become 0.158 after one round and about 0.05 after the next;
    // the larger side has to be read.
    controller->appear();
    controller->selectStage(track(0).stages[1].id);
    controller->selectStage(track(0).stages[0].id);
    const LayerState* layer = stageLayer(tall);
    ASSERT_TRUE(layer);
    EXPECT_NEAR(layer->size.width, 0.158203125, 1e-6);
    EXPECT_NEAR(layer->size.height, 0.5, 1e-6);

    EXPECT_TRUE(studioCentreIsGreen());
    // Beside the tall picture: nothing.
    LayerState aside = *stageLayer(tall);
    // Half the width plus 0.03 puts the left edge at 0.53, just right of the centre. A box still
    // 0.5 wide would start at about 0.36 and cover the centre, so this tells a fitted picture from
    // a stretched one.
    aside.center.x = 0.5 + 0.158203125 / 2 + 0.03;
    stage().updateLayer(aside);
    EXPECT_FALSE(studioCentreIsGreen());
    aside.center.x = 0.5;
    stage().updateLayer(aside);

    draft.setName("Tall");
    controller->save();
    // A copy, since the draft is loaded from it below. The rebuild uses the main switcher instead
    // of the studio's and must give the same boxes.
    const auto saved = model().transitionStore().transitions().front();
    for (const auto& key : saved.tracks[0].keyframes) {
        EXPECT_NEAR(key.state.size.width, 0.158203125, 1e-6);
        EXPECT_NEAR(key.state.size.height, 0.5, 1e-6);
    }
    draft.load(saved);
    const auto again = draft.build("Tall", model().switcher());
    for (const auto& key : again.tracks[0].keyframes) {
        EXPECT_NEAR(key.state.size.width, 0.158203125, 1e-6);
        EXPECT_NEAR(key.state.size.height, 0.5, 1e-6);
    }
}

TEST_F(TransitionBuilderControllerTest, TheStageStripEditsTheSelectedTrack) {
    makeController();
    const Uuid id = addLayer("wide");
    // Returns the ids by value, so the result stays usable after stages are removed.
    const auto stageIDs = [&] {
        std::vector<Uuid> ids;
        for (const auto& s : track(0).stages) ids.push_back(s.id);
        return ids;
    };
    // Insert after stage 1 of 2, then at the end: the new stage copies the pose, is selected and
    // gets 0.3 s of travel; an old stage at 0 travels 0.3 s to it.
    const double total = draft.totalDuration();
    // The track starts with 0.5 s of travel. After the insertion the old last stage travels 0.3 s,
    // which makes 0.8 s; the new last stage's own 0.3 s add nothing.
    controller->selectStage(track(0).stages[1].id);
    controller->insertStage();
    ASSERT_EQ(track(0).stages.size(), 3u);
    EXPECT_EQ(track(0).selectedStageID, track(0).stages[2].id);
    EXPECT_EQ(track(0).stages[2].k, track(0).stages[1].k);
    EXPECT_EQ(track(0).stages[2].toNext, 0.3);
    EXPECT_EQ(track(0).stages[1].toNext, 0.3);
    EXPECT_NEAR(draft.totalDuration(), total + 0.3, 1e-9);  // the last stage's travel never plays

    // Insert in the middle.
    controller->selectStage(track(0).stages[0].id);
    controller->insertStage();
    ASSERT_EQ(track(0).stages.size(), 4u);
    EXPECT_EQ(track(0).selectedStageID, track(0).stages[1].id);
    EXPECT_EQ(track(0).stages[0].toNext, 0.5);  // kept: it was not 0

    // Up to 8 stages, no more.
    for (int i = 0; i < 6; ++i) controller->insertStage();
    EXPECT_EQ(track(0).stages.size(), 8u);

    // Removing the hold stage clears the hold; removing another keeps it.
    controller->selectStage(track(0).stages[3].id);
    controller->setHoldHere(true);
    EXPECT_TRUE(controller->holdHere());
    controller->selectStage(track(0).stages[5].id);
    controller->removeSelectedStage();
    EXPECT_EQ(draft.holdStageID(), track(0).stages[3].id);
    EXPECT_EQ(track(0).selectedStageID, track(0).stages[0].id);  // the first, not a neighbour
    controller->selectStage(track(0).stages[3].id);
    controller->removeSelectedStage();
    EXPECT_FALSE(draft.holdTrackID());
    EXPECT_FALSE(draft.holdStageID());
    while (track(0).stages.size() > 2) controller->removeSelectedStage();
    // Two stages are the minimum, so this removal is refused.
    controller->removeSelectedStage();
    EXPECT_EQ(track(0).stages.size(), 2u);

    // Match copies the pose and look of the stage before and keeps its times.
    auto tracks = draft.tracks();
    tracks[0].stages[0].k.posX = 0.1;
    tracks[0].stages[1].hold = 0.4;
    draft.setTracks(tracks);
    // Composes the first stage with its new posX, so that the base Match copies agrees with the
    // pose.
    controller->restage();
    controller->selectStage(track(0).stages[1].id);
    controller->matchPreviousStage();
    EXPECT_EQ(track(0).stages[1].k, track(0).stages[0].k);
    EXPECT_EQ(track(0).stages[1].base, track(0).stages[0].base);
    EXPECT_EQ(track(0).stages[1].hold, 0.4);

    // The last stage's checkbox is off limits unless the hold already sits there.
    EXPECT_FALSE(controller->holdHereEnabled());
    // The hold is put on the last stage through the draft, as the checkbox does not allow it
    // there. It must stay enabled then, or the hold could not be taken off.
    draft.setHold(id, track(0).stages[1].id);
    EXPECT_TRUE(controller->holdHereEnabled());
    controller->setHoldHere(false);
    EXPECT_FALSE(draft.holdTrackID());

    // No stage chosen: stage 1 is edited, match does nothing, remove takes stage 1.
    tracks = draft.tracks();
    tracks[0].selectedStageID.reset();
    draft.setTracks(tracks);
    EXPECT_EQ(controller->selectedStageIndex(), 0u);
    controller->restage();
    const auto before = draft.tracks();
    controller->matchPreviousStage();
    EXPECT_EQ(draft.tracks(), before);
    controller->insertStage();
    EXPECT_EQ(track(0).selectedStageID, track(0).stages[1].id);
    // Read again after the insertion: setTracks replaces the whole list, so the older copy would
    // undo the new stage.
    tracks = draft.tracks();
    tracks[0].selectedStageID.reset();
    draft.setTracks(tracks);
    // The id is copied before the removal, which makes this stage the first. The selection stays
    // empty, whereas removing a chosen stage selects the first.
    const Uuid second = track(0).stages[1].id;
    controller->removeSelectedStage();
    EXPECT_EQ(stageIDs().front(), second);
    EXPECT_FALSE(track(0).selectedStageID);
    // With no stage chosen the hold names the track alone. holdHere() still has to report it as
    // set.
    controller->setHoldHere(true);
    EXPECT_EQ(draft.holdTrackID(), id);
    EXPECT_FALSE(draft.holdStageID());
    EXPECT_TRUE(controller->holdHere());
}

TEST_F(TransitionBuilderControllerTest, HoldMovesAcrossLayers) {
    makeController();
    const Uuid first = addLayer("wide");
    const Uuid second = addLayer("tall");
    // A draft has one hold. Setting it on another layer moves it there, with no need to clear the
    // old one first.
    controller->selectLayer(second);
    controller->setHoldHere(true);
    EXPECT_EQ(draft.holdTrackID(), second);
    controller->selectLayer(first);
    controller->selectStage(track(0).stages[0].id);
    EXPECT_FALSE(controller->holdHere());
    controller->setHoldHere(true);
    EXPECT_EQ(draft.holdTrackID(), first);
    EXPECT_EQ(draft.holdStageID(), track(0).stages[0].id);
}

TEST_F(TransitionBuilderControllerTest, TimingSlidersDoNotRestageAndTurnsDo) {
    makeController();
    addLayer("wide");
    // A restage composes a scene with a new id, so an unchanged id shows that the timing sliders
    // left the stage alone.
    const Uuid sceneID = stage().previewScene().id;
    controller->setSelectedHold(TransitionBuilderController::kMaxHold);
    controller->setSelectedToNext(TransitionBuilderController::kMaxToNext);
    EXPECT_EQ(track(0).stages[0].hold, 5.0);
    EXPECT_EQ(track(0).stages[0].toNext, 4.0);
    EXPECT_EQ(stage().previewScene().id, sceneID);
    // The fraction is kept: the turn is not rounded to whole degrees.
    controller->setSelectedYaw(-45.7);
    EXPECT_EQ(track(0).stages[0].k.yawDeg, -45.7);
    EXPECT_NE(stage().previewScene().id, sceneID);
}

TEST_F(TransitionBuilderControllerTest, PresetsHaveTheirStagesAndLengths) {
    std::vector<std::string> titles;
    std::vector<std::string> names;
    for (const auto& section : movePresetSections()) {
        titles.push_back(section.title);
        for (const auto& preset : section.presets) names.push_back(preset.name);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Scale / spin", "Wipes", "Fly / drop", "Fade"}));
    EXPECT_EQ(names, (std::vector<std::string>{
                         "Zoom in", "Spin in", "Pop, hold & fly out", "Bounce in & out",
                         "Tumble away", "Blow out (zoom through)", "Wipe →", "Wipe ←", "Wipe ↑",
                         "Wipe ↓", "Fly in, hold & out", "Drop, settle & out", "Fade flash",
                         "Fade in, hold & out"}));

    makeController();
    addLayer("wide");
    const Uuid second = addLayer("tall");
    // The second layer is chosen to show that a preset goes to the selected track. The first keeps
    // its two default stages.
    controller->selectLayer(second);
    draft.setHold(second, track(1).stages[0].id);
    const Uuid heldStage = track(1).stages[0].id;
    struct Case {
        const char* name;
        std::size_t stages;
        double length;
    };
    // A length is the sum of the holds and travels without the last stage's travel, as in the
    // draft's total.
    const Case cases[] = {{"Zoom in", 2, 0.6},
                          {"Spin in", 2, 0.6},
                          {"Pop, hold & fly out", 4, 1.44},
                          {"Bounce in & out", 6, 1.38},
                          {"Tumble away", 2, 1.0},
                          {"Blow out (zoom through)", 3, 0.9},
                          {"Wipe →", 2, 0.6},
                          {"Wipe ↓", 2, 0.6},
                          {"Fly in, hold & out", 3, 1.4},
                          {"Drop, settle & out", 4, 1.47},
                          {"Fade flash", 3, 1.0},
                          {"Fade in, hold & out", 3, 1.8}};
    // Kept across the cases: a preset must give fresh ids even when another was applied before, so
    // no stage id may occur twice.
    std::set<Uuid> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller->applyPreset(presetNamed(c.name));
        const BuilderTrack& t = track(1);
        ASSERT_EQ(t.stages.size(), c.stages);
        EXPECT_NEAR(t.length(), c.length, 1e-9);
        EXPECT_EQ(t.selectedStageID, t.stages[0].id);
        // The restage captures a base for the selected first stage alone; the others have none
        // until they are selected.
        for (std::size_t i = 1; i < t.stages.size(); ++i) EXPECT_FALSE(t.stages[i].base);
        for (const auto& s : t.stages) EXPECT_TRUE(seen.insert(s.id).second);
    }
    EXPECT_EQ(draft.holdStageID(), heldStage);  // left stale
    EXPECT_EQ(track(0).stages.size(), 2u);

    // A stale selection takes the first track.
    draft.removeTrack(second);
    controller->applyPreset(presetNamed("Wipe ←"));
    // The canvas runs from 0 to 1, so 2.2 starts the picture beyond the right edge, from where it
    // moves left.
    EXPECT_EQ(track(0).stages[0].k.posX, 2.2);
}

TEST_F(TransitionBuilderControllerTest, PreviewRehearsesAndRestagesAtTheLastEnd) {
    makeController();
    addLayer("wide");
    controller->applyPreset(presetNamed("Wipe →"));
    draft.setName("");
    controller->scrubTo(0.5);
    ASSERT_TRUE(controller->isScrubbing());
    controller->preview();
    // A rehearsal ends the scrub and plays on the studio stage under a name of its own, without
    // adding anything to the store.
    EXPECT_FALSE(controller->isScrubbing());
    EXPECT_TRUE(stage().isTransitioning());
    EXPECT_TRUE(model().transitionStore().transitions().empty());
    EXPECT_EQ(stage().currentActiveCustom()->name, "Preview");

    int restages = 0;
    // Connected after the first rehearsal has begun, so its own scene changes are not counted.
    QObject::connect(&stage(), &SwitcherEngine::previewSceneChanged, [&] { ++restages; });
    // The move lasts 0.6 s. The first run would end at 0.6 s, but the second starts at 0.3 s and
    // ends at 0.9 s. At 0.7 s the first end is past and must neither stop the second run nor
    // restage.
    f.clock.advance(0.3);
    controller->preview();
    auto tracks = draft.tracks();
    tracks[0].stages[0].k.posY = 0.25;  // an edit while it plays
    draft.setTracks(tracks);
    f.clock.advance(0.4);
    f.queue.runDue();
    EXPECT_TRUE(stage().isTransitioning());
    EXPECT_EQ(restages, 0);
    // At 1.0 s the second run is over. The one restage that follows takes the draft as it is now,
    // including the edit made during playback.
    f.clock.advance(0.3);
    f.queue.runDue();
    EXPECT_FALSE(stage().isTransitioning());
    EXPECT_EQ(restages, 1);
    EXPECT_EQ(stage().previewScene().layers.at(0).center.y, 0.25);
}

TEST_F(TransitionBuilderControllerTest, ScrubShowsTheMoveAndEditReturnsToTheStage) {
    makeController();
    const Uuid id = addLayer("wide");
    controller->applyPreset(presetNamed("Fly in, hold & out"));
    struct Case {
        double position;
        bool coloured;
    };
    // The ends of the move lie away from the centre. Half of its 1.4 s is 0.7 s, where the picture
    // rests in the middle. While scrubbing, no layer is selected on the stage.
    for (const Case& c : {Case{0, false}, Case{0.5, true}, Case{1, false}}) {
        SCOPED_TRACE(c.position);
        controller->scrubTo(c.position);
        EXPECT_FALSE(stage().selectedLayerID());
        EXPECT_EQ(studioCentreIsGreen(), c.coloured);
    }
    // A layer chip and a timing move keep the scrub; a stage change ends it.
    controller->selectLayer(id);
    controller->setSelectedHold(1);
    EXPECT_TRUE(controller->isScrubbing());
    controller->endScrub();
    EXPECT_FALSE(controller->isScrubbing());
    // Ending the scrub keeps the position reached; what changes is that the stage shows the
    // selected stage's pose again and the layer is selected.
    EXPECT_EQ(controller->scrubPos(), 1);
    EXPECT_EQ(stage().selectedLayerID(), id);
    EXPECT_FALSE(studioCentreIsGreen());  // stage 1
    controller->selectStage(track(0).stages[1].id);
    EXPECT_TRUE(studioCentreIsGreen());  // stage 2
    // Choosing a stage ends the scrub by itself, without a call to endScrub().
    controller->scrubTo(0.2);
    controller->selectStage(track(0).stages[0].id);
    EXPECT_FALSE(controller->isScrubbing());
}

TEST_F(TransitionBuilderControllerTest, SoundsAreAttachedNamedAndRemoved) {
    makeController();
    addLayer("wide");
    SFXItem zap{Uuid::generate(), "Zap", "zap.wav"};
    model().sfxStore().appendGenerated(zap);
    // The same sound may be attached more than once. Each attachment has its own id, by which it
    // is removed, so its twin stays.
    controller->addSound(zap);
    controller->addSound(zap);
    ASSERT_EQ(draft.sounds().size(), 2u);
    EXPECT_NE(draft.sounds()[0].id, draft.sounds()[1].id);
    for (const auto& s : draft.sounds()) {
        EXPECT_EQ(s.delay, 0);
        EXPECT_EQ(s.gain, 0.7);
        EXPECT_EQ(s.fadeIn, 0);
        EXPECT_EQ(s.fadeOut, 0);
    }
    const Uuid kept = draft.sounds()[1].id;
    controller->removeSound(draft.sounds()[0].id);
    ASSERT_EQ(draft.sounds().size(), 1u);
    EXPECT_EQ(draft.sounds()[0].id, kept);
    EXPECT_EQ(controller->soundName(zap.id), "Zap");
    // Removing the sound from the store leaves the attachment in the draft. The name is looked up
    // on each call, hence the placeholder afterwards.
    model().sfxStore().remove(zap.id);
    EXPECT_EQ(controller->soundName(zap.id), "Missing sound");
    EXPECT_EQ(draft.sounds().size(), 1u);

    // The start runs to the length, at least 0.5 s.
    struct Case {
        double travel;
        double end;
    };
    for (const Case& c : {Case{0.3, 0.5}, Case{2.4, 2.4}}) {
        SCOPED_TRACE(c.travel);
        // The track has two stages and no hold, so the first stage's travel is the whole length:
        // 0.3 s is raised to 0.5 s, and 2.4 s stands.
        controller->setSelectedToNext(c.travel);
        EXPECT_NEAR(controller->soundStartRange(), c.end, 1e-9);
    }
}

TEST_F(TransitionBuilderControllerTest, ARehearsedSoundReachesTheMixerAtItsDelay) {
    // SetUp has already built a model, so it is dropped and built again after the fake mixer was
    // asked for. The new library needs its source registered anew; no frames are awaited, as no
    // pixels are read.
    auto& port = f.fakeMixer();
    f.model.reset();
    f.build();
    model().library().registerSource(
        std::make_shared<test::SolidSource>("wide", 1920, 1080, Qt::green));
    makeController();
    addLayer("wide");
    SFXItem zap{Uuid::generate(), "Zap", "zap.wav"};
    model().sfxStore().appendGenerated(zap);
    controller->addSound(zap);
    // A changed copy that keeps the sound's id, handed back through updateSound().
    TransitionSound sound = draft.sounds()[0];
    sound.delay = 0.25;
    sound.gain = 0.5;
    sound.fadeIn = 0.1;
    sound.fadeOut = 0.2;
    controller->updateSound(sound);
    controller->preview();
    // The delay is 0.25 s: at 0.2 s nothing may have played, and at 0.26 s the sound is due. Gain
    // and fades must arrive as set.
    f.clock.advance(0.2);
    f.queue.runDue();
    EXPECT_TRUE(port.played.empty());
    f.clock.advance(0.06);
    f.queue.runDue();
    ASSERT_EQ(port.played.size(), 1u);
    EXPECT_EQ(port.played[0].file.filename(), "zap.wav");
    EXPECT_FLOAT_EQ(port.played[0].gain, 0.5f);
    EXPECT_EQ(port.played[0].fadeIn, 0.1);
    EXPECT_EQ(port.played[0].fadeOut, 0.2);
}

TEST_F(TransitionBuilderControllerTest, LayerChipsSelectAndRemove) {
    makeController();
    const Uuid a = addLayer("wide");
    const Uuid b = addLayer("tall");
    // No source is registered under this id. It still makes a layer and gets the fallback symbol.
    const Uuid c = addLayer("missing");
    EXPECT_EQ(controller->services().sourceSymbol("missing"), "square");
    EXPECT_EQ(controller->services().sourceSymbol("wide"), "photo");
    draft.setHold(a, track(0).stages[0].id);
    controller->scrubTo(0.5);
    controller->selectLayer(b);
    EXPECT_TRUE(controller->isScrubbing());
    EXPECT_EQ(stage().selectedLayerID(), b);
    // Selecting a layer keeps the scrub, but removing one ends it. The selection then falls to the
    // first track, and the hold stays because its track a remains.
    controller->removeSelectedLayer();
    EXPECT_FALSE(controller->isScrubbing());
    ASSERT_EQ(draft.tracks().size(), 2u);
    EXPECT_EQ(controller->selTrackID(), a);
    EXPECT_EQ(track(1).id, c);
    EXPECT_EQ(draft.holdTrackID(), a);
    // Now a itself goes, and the hold goes with it.
    controller->removeSelectedLayer();
    EXPECT_FALSE(draft.holdTrackID());
    EXPECT_EQ(controller->selTrackID(), c);
}

}  // namespace
}  // namespace qm
