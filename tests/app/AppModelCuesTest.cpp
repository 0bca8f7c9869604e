/*
 * Exercises graphic cues from storing to firing, dismissing, editing and turning library items
 * into deck cues. A cue is stored first and then addressed by its id; firing builds a layer that
 * the cue engine holds apart from the switcher's own scenes. Two states are followed separately:
 * whether the cue is on air, and whether its layer still exists, which lasts longer while an exit
 * move plays. Time comes from a manual clock and queue, so enter, exit and auto-hide moments can
 * be checked exactly. Problems are read from the last line of the message log.
 */
#include <gtest/gtest.h>

#include "AppModelFixture.h"
#include "IndexedClip.h"
#include "WaitUntil.h"
#include "control/deck/DeckStore.h"
#include "media/FireGraphicStore.h"
#include "sources/LoopingVideoSource.h"
#include "sources/OverlayStore.h"
#include "sources/Text3DSource.h"
#include "switcher/SwitcherEngine.h"

namespace qm {
namespace {

using Move = LayerAnimation::Move;
using test::AppModelFixture;
using test::PictureSource;

class Cues : public ::testing::Test {
  protected:
    void SetUp() override {
        test::ensureGuiApplication();  // a 3D text cue lays out its text; made before any engine
        f.build();
        model().library().registerSource(std::make_shared<PictureSource>("still:logo", "Logo"));
        // Lets the sources begun by the build and the registration finish starting, so that each
        // test begins from a settled library.
        ASSERT_TRUE(test::waitUntil([&] {
            f.queue.runDue();
            return model().library().startingIDs().empty();
        }));
    }
    AppModel& model() { return *f.model; }
    // Stores the cue and returns a copy of it. Changes to the copy reach the model only through
    // another upsert. A duration of 0 means no auto-hide, and each call makes a cue with an id of
    // its own.
    FireGraphic storedCue(Move exit, double duration = 0, std::string sourceID = "still:logo") {
        FireGraphic cue;
        cue.name = "Logo bug";
        cue.sourceID = std::move(sourceID);
        cue.center = {0.2, 0.8};
        cue.size = {0.1, 0.1};
        cue.enterMove = Move::pop;
        cue.exitMove = exit;
        cue.exitDuration = 0.3;
        cue.durationSeconds = duration;
        model().fireStore().upsert(cue);
        return cue;
    }
    // On air turns false as soon as a dismissal begins, while hasLayer stays true until the exit
    // has played out.
    bool onAir(const Uuid& id) { return model().cues().activeFireIDs().count(id) > 0; }
    bool hasLayer(const Uuid& id) { return model().cues().fireLayers().count(id) > 0; }
    // Throws when the cue has no layer, so check onAir or hasLayer first. The reference is good
    // only until the layer is removed.
    const LayerState& layerOf(const Uuid& id) { return model().cues().fireLayers().at(id); }
    const std::string& lastLog() { return model().messageLog().lines().back(); }

    AppModelFixture f;
};

TEST_F(Cues, FiringPutsTheLayerOverProgramWithItsEnterMove) {
    const auto cue = storedCue(Move::fade);
    model().cues().fireGraphic(cue.id);
    ASSERT_TRUE(onAir(cue.id));
    const auto& layer = layerOf(cue.id);
    EXPECT_EQ(layer.sourceID, "still:logo");
    // Far above the stacking numbers of ordinary layers, so that the cue covers Program.
    EXPECT_EQ(layer.zOrder, 10000);
    EXPECT_EQ(layer.center, cue.center);
    EXPECT_EQ(layer.size, cue.size);
    EXPECT_EQ(layer.animation.enter, Move::pop);
    // Exact equality holds because the clock moves only when the test advances it.
    EXPECT_EQ(layer.animation.enterAt, f.clock.now());
    EXPECT_FALSE(layer.animation.exitAt);
    EXPECT_TRUE(model().library().liveSourceIDs().count("still:logo"));
    // No duration: it stays.
    f.queue.advance(600);
    EXPECT_TRUE(onAir(cue.id));
}

TEST_F(Cues, DismissPlaysTheExitAndRemovesTheCueJustAfterIt) {
    const auto cue = storedCue(Move::fade);
    model().cues().fireGraphic(cue.id);
    model().cues().dismissFireGraphic(cue.id);
    EXPECT_FALSE(onAir(cue.id));  // the tile shows off while the exit plays
    ASSERT_TRUE(hasLayer(cue.id));
    EXPECT_EQ(layerOf(cue.id).animation.exit, Move::fade);
    EXPECT_EQ(layerOf(cue.id).animation.exitAt, f.clock.now());
    // The exit lasts 0.3 s and the layer goes 0.35 s after the dismissal: at 0.34 it is still
    // there, at 0.36 it is gone. The small margin keeps the layer from vanishing before its last
    // exit frame.
    f.queue.advance(0.34);
    EXPECT_TRUE(hasLayer(cue.id));
    f.queue.advance(0.02);
    EXPECT_FALSE(hasLayer(cue.id));
}

// The rows share one model, so each stores a fresh cue and removes it at the end. The two flags
// are checked separately because an exiting cue is off air but still has its layer.
TEST_F(Cues, StateTable) {
    struct Case {
        const char* name;
        Move exit;
        double duration;
        std::function<void(AppModel&, const Uuid&, test::LockedManualMainQueue&)> steps;
        bool onAir, hasLayer;
    };
    const std::vector<Case> cases{
        {"dismiss without an exit move removes at once", Move::none, 0,
         [](AppModel& m, const Uuid& id, auto&) { m.cues().dismissFireGraphic(id); }, false, false},
        {"a second dismiss cuts the exit short", Move::fade, 0,
         [](AppModel& m, const Uuid& id, auto&) {
             // The first call starts the exit and the second removes the layer at once, with no
             // time passing between them.
             m.cues().dismissFireGraphic(id);
             m.cues().dismissFireGraphic(id);
         },
         false, false},
        {"firing while exiting fires afresh and the old removal never comes", Move::fade, 0,
         [](AppModel& m, const Uuid& id, auto& queue) {
             m.cues().dismissFireGraphic(id);
             // An exiting cue counts as off air, so the toggle fires it instead of dismissing it
             // again. The full second that follows runs past the 0.35 s at which the first
             // dismissal would have removed the layer.
             m.cues().toggleFireGraphic(id);
             queue.advance(1);
         },
         true, true},
        {"toggling an on-air cue dismisses it", Move::none, 0,
         [](AppModel& m, const Uuid& id, auto&) { m.cues().toggleFireGraphic(id); }, false, false},
        {"auto-hide after 5 s starts the exit", Move::fade, 5,
         [](AppModel&, const Uuid&, auto& queue) { queue.advance(5); }, false, true},
        {"and the exit ends 0.35 s later", Move::fade, 5,
         [](AppModel&, const Uuid&, auto& queue) {
             // The auto-hide at 5 s is what schedules the removal, so the layer goes at 5.35 s
             // after firing.
             queue.advance(5);
             queue.advance(0.35);
         },
         false, false},
        {"auto-hide without an exit move removes at once", Move::none, 5,
         [](AppModel&, const Uuid&, auto& queue) { queue.advance(5); }, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto cue = storedCue(c.exit, c.duration);
        model().cues().fireGraphic(cue.id);
        c.steps(model(), cue.id, f.queue);
        EXPECT_EQ(onAir(cue.id), c.onAir);
        EXPECT_EQ(hasLayer(cue.id), c.hasLayer);
        // A cue fired afresh must not inherit the exit time of the dismissal it interrupted, or it
        // would animate away while marked on air.
        if (c.hasLayer && c.onAir) {
            EXPECT_FALSE(layerOf(cue.id).animation.exitAt);
        }
        // Clears the layers that some rows leave behind; for the others there is nothing left to
        // remove.
        model().cues().removeFiredGraphic(cue.id);
    }
}

TEST_F(Cues, MissingMediaIsReportedAndChangesNothing) {
    // Three ways to have no media: an overlay id that is not in the store, a source id that is not
    // in the library, and neither of them.
    FireGraphic overlayCue;
    overlayCue.overlayID = Uuid::generate();
    FireGraphic libraryCue;
    libraryCue.sourceID = "image:/gone.png";
    FireGraphic bareCue;
    for (const auto* cue : {&overlayCue, &libraryCue, &bareCue}) model().fireStore().upsert(*cue);

    model().cues().fireGraphic(overlayCue.id);
    EXPECT_EQ(lastLog(), "Cue's overlay is missing — edit it in Create.");
    model().cues().fireGraphic(libraryCue.id);
    EXPECT_EQ(lastLog(), "Cue's media is missing from the library — edit or delete it.");
    // For the cue without any media only the fact of one new line is checked, not its wording.
    const auto lines = model().messageLog().lines().size();
    model().cues().fireGraphic(bareCue.id);
    EXPECT_EQ(model().messageLog().lines().size(), lines + 1);
    model().cues().fireGraphic(Uuid::generate());  // no such cue: nothing at all
    EXPECT_EQ(model().messageLog().lines().size(), lines + 1);
    EXPECT_TRUE(model().cues().fireLayers().empty());
    EXPECT_TRUE(model().cues().activeFireIDs().empty());

    // Adding to the show and editing on the canvas look up the media themselves, each with its own
    // wording of the message.
    model().cues().addFireGraphicToShow(libraryCue.id);
    EXPECT_EQ(lastLog(), "Cue's media is missing from the library.");
    model().cues().editFireGraphicOnCanvas(overlayCue.id);
    EXPECT_EQ(lastLog(), "Cue's overlay is missing — it can't be edited.");
    model().cues().editFireGraphicOnCanvas(libraryCue.id);
    EXPECT_EQ(lastLog(), "Cue's media is missing from the library — it can't be edited.");
}

// Counts the pixels whose fourth byte, the alpha, is not zero. Pixels take 4 bytes, so x = 2 reads
// byte 11 of its row. The wait comes first because the picture may still be being drawn.
int inkedPixels(const PixelBuffer& picture) {
    picture.waitUntilReady();
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) count += picture.row(y)[x * 4 + 3] != 0;
    return count;
}

TEST_F(Cues, AClipCueStartsAgainFromItsTrimStart) {
    test::TempDir folder;
    const auto movie = folder / "bumper.mp4";
    ASSERT_TRUE(test::writeIndexedClip(movie, {.frames = 180}));
    const auto clip = std::dynamic_pointer_cast<LoopingVideoSource>(
        model().library().sourceWithID(model().library().addClipSource(movie)));
    ASSERT_TRUE(clip);
    // Played past the trim start that is set afterwards, which moves nothing by itself.
    ASSERT_TRUE(test::waitUntil([&] {
        // Moves time on with every poll; merely running what is due would leave the clip where it
        // is.
        f.queue.advance(0.02);
        return clip->player().currentTime() >= 1.0;
    }));
    clip->setTrim(0.5, std::nullopt);
    // Shows that setting the trim did not seek, so the 0.5 read below can only come from firing.
    ASSERT_GE(clip->player().currentTime(), 1.0);

    const auto cue = storedCue(Move::none, 0, clip->id());
    model().cues().fireGraphic(cue.id);
    // Read straight after firing without a turn of the queue, so the seek has to happen within the
    // call.
    EXPECT_DOUBLE_EQ(clip->player().currentTime(), 0.5);
    EXPECT_EQ(layerOf(cue.id).sourceID, clip->id());
}

TEST_F(Cues, A3DTextCuePlaysItsAnimationAgain) {
    const auto text = model().library().text3DSourceWithID(model().library().addText3DSource());
    ASSERT_TRUE(text);
    auto config = text->config();
    config.preset = Text3DConfig::Preset::flyThrough;
    // With looping on, the animation would start over by itself and prove nothing about the cue.
    config.loops = false;
    text->setConfig(config);
    text->tick();
    f.clock.advance(3);  // past the end of the one-shot run, which ends hidden
    text->tick();
    // The text must be invisible before the cue fires; otherwise the ink counted at the end could
    // be left over from the first run.
    ASSERT_EQ(inkedPixels(*text->latestPixelBuffer()), 0);

    const auto cue = storedCue(Move::none, 0, text->id());
    model().cues().fireGraphic(cue.id);
    for (int tick = 0; tick < 30; ++tick) {
        // The clock goes first, since a tick draws the text for the time it finds there.
        f.clock.advance(Text3DSource::kTickSeconds);
        text->tick();
    }
    EXPECT_GT(inkedPixels(*text->latestPixelBuffer()), 0) << "the text flies in again";
}

TEST_F(Cues, ASavedLookIsKeptWithTheCuesPlaceAndStacking) {
    auto cue = storedCue(Move::none);
    LayerState look("still:other");
    look.opacity = 0.5;
    look.center = {0.9, 0.9};
    look.zOrder = 3;
    // A leftover exit time in the saved look must be dropped on firing, or the new layer would
    // carry an exit nobody asked for.
    look.animation.exitAt = 12;
    cue.state = look;
    // The helper stored the cue without a look; the same id makes this replace it rather than add
    // a second one.
    model().fireStore().upsert(cue);
    model().cues().fireGraphic(cue.id);
    const auto& layer = layerOf(cue.id);
    // The fired layer gets its own id, so it cannot be confused with the layer the look was taken
    // from.
    EXPECT_NE(layer.id, look.id);
    // Of the look only the opacity survives here: source, place and stacking come from the cue, so
    // 0.9, 0.9 gives way to 0.2, 0.8 and stacking 3 to 10000.
    EXPECT_EQ(layer.sourceID, "still:logo");
    EXPECT_FLOAT_EQ(layer.opacity, 0.5f);
    EXPECT_EQ(layer.center, cue.center);
    EXPECT_EQ(layer.zOrder, 10000);
    EXPECT_FALSE(layer.animation.exitAt);
}

TEST_F(Cues, ALayerIsSavedAsANewCueOrUpdatesTheCueBeingEdited) {
    LayerState layer("still:logo");
    layer.center = {0.3, 0.3};
    model().switcher().addLayer(layer);
    const auto layerID = *model().switcher().selectedLayerID();
    // No cue is being edited, so this creates one, names it after the layer's source and offers it
    // for editing.
    model().cues().saveLayerAsFireGraphic(layerID);
    ASSERT_EQ(model().fireStore().graphics().size(), 1u);
    const auto saved = model().fireStore().graphics().front();
    EXPECT_EQ(saved.name, "Logo");
    EXPECT_EQ(saved.sourceID, "still:logo");
    EXPECT_FALSE(saved.overlayID);
    EXPECT_EQ(saved.center, (Point{0.3, 0.3}));
    EXPECT_EQ(saved.enterMove, Move::none);
    ASSERT_TRUE(saved.state);
    EXPECT_EQ(model().cues().pendingFireGraphicEdit(), saved);
    EXPECT_EQ(lastLog(),
              "Saved “Logo” as a cue — set animation/duration/sound, then add it to the "
              "deck (palette → Graphics).");

    // Puts the cue on the preview canvas as the top layer, selects it and remembers which cue it
    // belongs to.
    model().cues().editFireGraphicOnCanvas(saved.id);
    EXPECT_EQ(model().cues().editingFireGraphicID(), saved.id);
    const auto onCanvas = *model().switcher().selectedLayerID();
    auto moved = model().switcher().previewScene().layers.back();
    ASSERT_EQ(moved.id, onCanvas);
    moved.center = {0.6, 0.4};
    model().switcher().updateLayer(moved);
    // Because a cue is being edited, the same call now updates that cue: the count stays at 1, the
    // center moves from 0.3, 0.3 to 0.6, 0.4, and the editing state ends.
    model().cues().saveLayerAsFireGraphic(onCanvas);
    ASSERT_EQ(model().fireStore().graphics().size(), 1u);
    EXPECT_EQ(model().fireStore().graphics().front().center, (Point{0.6, 0.4}));
    EXPECT_FALSE(model().cues().editingFireGraphicID());
    EXPECT_EQ(lastLog(), "Updated cue “Logo” from the canvas.");

    model().cues().saveLayerAsFireGraphic(Uuid::generate());  // no such layer
    EXPECT_EQ(model().fireStore().graphics().size(), 1u);
}

TEST_F(Cues, LibraryItemsBecomeDeckCuesAndIconsFollowTheirMedia) {
    // Counts the tiles of the active deck, or 0 when no deck is active, so the test needs no deck
    // to begin with.
    const auto deckTiles = [&] {
        std::size_t tiles = 0;
        for (const auto& deck : model().deckStore().decks())
            if (deck.id == model().deckStore().activeDeckID()) tiles = deck.tiles.size();
        return tiles;
    };
    const auto before = deckTiles();
    // The prefix alone does not make an overlay: what follows has to parse as a UUID, else the
    // whole string is kept as a library source id. With the last argument false, no edit is left
    // pending.
    const auto notUuid = model().cues().makeDeckCueFromMedia("overlay:not-a-uuid", true, false);
    const auto* cue = model().fireStore().find(notUuid);
    ASSERT_TRUE(cue);
    EXPECT_EQ(cue->sourceID, "overlay:not-a-uuid");
    EXPECT_FALSE(cue->overlayID);
    EXPECT_EQ(cue->enterMove, Move::pop);
    EXPECT_EQ(cue->exitMove, Move::fade);
    EXPECT_EQ(cue->size, (Size{0.45, 0.45}));
    EXPECT_FALSE(model().cues().pendingFireGraphicEdit());
    ASSERT_TRUE(model().deckStore().activeDeckID());
    EXPECT_EQ(deckTiles(), before + 1);

    const auto overlayID = Uuid::generate();
    const auto overlay =
        model().cues().makeDeckCueFromMedia("overlay:" + overlayID.toString(), true, true);
    // The id is taken over although no such overlay is stored; it only has to be well formed.
    EXPECT_EQ(model().fireStore().find(overlay)->overlayID, overlayID);
    EXPECT_EQ(model().cues().pendingFireGraphicEdit()->id, overlay);
    EXPECT_EQ(lastLog(), "“overlay:" + overlayID.toString() +
                             "” is now a deck cue — position it via Edit on canvas, set "
                             "duration/sound, and fire away.");

    const auto logo = model().cues().makeDeckCueFromMedia("still:logo", true, false);
    // An overlay cue gets the globe whether or not its overlay exists, a library cue the symbol of
    // its source's kind, and a cue whose source is not found the dashed question mark.
    EXPECT_EQ(model().cues().fireGraphicIcon(*model().fireStore().find(overlay)), "globe");
    EXPECT_EQ(model().cues().fireGraphicIcon(*model().fireStore().find(logo)),
              std::string(symbol(SourceKind::still)));
    EXPECT_EQ(model().cues().fireGraphicIcon(*model().fireStore().find(notUuid)),
              "questionmark.square.dashed");
}

TEST_F(Cues, AStoredOverlayCueFiresItsOwnSourceAndLeavesNoneBehind) {
    const auto item = model().overlayStore().add("Lower third", "<html><body>Hi</body></html>");
    ASSERT_TRUE(item);
    FireGraphic cue;
    cue.name = "Lower third";
    cue.overlayID = item->id;
    cue.config = {{"title", "Guest"}};
    model().fireStore().upsert(cue);
    model().cues().fireGraphic(cue.id);
    // The fired cue runs on a source named after the cue, apart from the library's source for the
    // same overlay.
    const std::string fireID = "fire:" + cue.id.toString();
    ASSERT_TRUE(onAir(cue.id));
    EXPECT_EQ(layerOf(cue.id).sourceID, fireID);
    model().cues().removeFiredGraphic(cue.id);
    EXPECT_FALSE(hasLayer(cue.id));

    // Unlike firing, this uses the library's shared overlay source and puts an ordinary layer on
    // the preview.
    model().cues().addFireGraphicToShow(cue.id);
    EXPECT_TRUE(model().library().sourceWithID("overlay:" + item->id.toString()));
    EXPECT_EQ(lastLog(), "Added cue “Lower third” as a layer.");
    EXPECT_EQ(model().switcher().previewScene().layers.back().sourceID,
              "overlay:" + item->id.toString());
}

}  // namespace
}  // namespace qm
