/*
 * Checks how a deck action becomes what people see: remoteTileLook gives the look sent to remotes,
 * tileLook the look on the deck itself, and remoteState the layout and tiles of the whole remote
 * deck. Each test starts with build(), which fills the model's stores with named targets and keeps
 * their ids in the fixture, so expected titles such as "Wide" or "Main" come from there. Tests
 * then change live state through the model and look the tile up again. The deck view is fetched
 * anew for each lookup, so a result reflects the state at that moment.
 */
#include <gtest/gtest.h>

#include "AppModelFixture.h"
#include "app/LayoutStore.h"
#include "app/TileLooks.h"
#include "audio/AudioMixerEngine.h"
#include "control/deck/DeckStore.h"
#include "control/presenter/AnnotationSource.h"
#include "control/presenter/InkStore.h"
#include "control/presenter/PresenterEngine.h"
#include "media/FireGraphicStore.h"
#include "media/SFXStore.h"
#include "outputs/StreamDestinationStore.h"
#include "switcher/SwitcherEngine.h"
#include "switcher/TransitionStore.h"

namespace qm {
namespace {

using test::AppModelFixture;
using Case = DeckAction::Case;

// The label, symbol and colorHex stay at their defaults, so tileLook has to derive the whole look
// from the action. Tests that need overrides set them on the returned tile.
DeckTile tileFor(DeckAction action) {
    DeckTile tile;
    tile.action = std::move(action);
    return tile;
}

// A studio with one target of every kind a tile can name.
class TileLooks : public testing::Test {
  protected:
    // The fake mixer is chosen before build() composes the model. The be-right-back check later
    // mutes Program through f.mixerPort.
    TileLooks() { f.fakeMixer(); }
    // Call this once at the start of a test: the ids below name nothing in the stores until it has
    // run. The order of the layout steps matters, because their ids are read back from the store.
    AppModel& build() {
        auto& model = f.build();
        model.layoutStore().add(MixerScene{}, "Wide");
        // The new layout's id is read from the end of the list, so this must run before the next
        // add, or `wide` would name the wrong layout.
        wide = model.layoutStore().layouts().back().id;
        MixerScene portrait;
        // Only vertical layers are set, which makes "Tall" a portrait-only layout. The tables
        // therefore expect purple and "rectangle.portrait" for it, against green and
        // "rectangle.3.group" for "Wide".
        portrait.verticalLayers = std::vector<LayerState>{LayerState("camera:a")};
        model.layoutStore().add(portrait, "Tall");
        tall = model.layoutStore().layouts().back().id;
        // An empty layout is stored without layers: give "Wide" one.
        MixerScene wideContent;
        wideContent.layers = {LayerState("camera:a")};
        // The content is replaced under the same id, so `wide`, taken above, still finds the
        // layout titled "Wide".
        model.layoutStore().updateContent(wide, wideContent);
        StreamDestination main;
        main.name = "Main";
        model.streamStore().add(main);
        // The destination has its id from construction, so it can be read from the local object
        // after the add. The graphic and the transition below work the same way, unlike the
        // layouts.
        stream = main.id;
        // The tables rely on this channel having the id "mic", showing as "Mic" and being on air:
        // "Mic AIR" is expected to be lit without further setup.
        test::addOnAirMic(model);
        // The returned id is what a masterStrip action carries as its text; the given name appears
        // in the title "Phones out".
        monitor = model.audioMixer().addMonitorOutput("Phones");
        model.sfxStore().appendGenerated(ding);
        model.sfxStore().appendGenerated(theme);
        FireGraphic cue;
        cue.name = "Lower third";
        model.fireStore().upsert(cue);
        graphic = cue.id;
        CustomTransition wipe;
        wipe.name = "Wipe";
        model.transitionStore().setTransitions({wipe});
        transition = wipe.id;
        return model;
    }

    AppModelFixture f;
    // Filled by build(). A test that reads one earlier gets a default id and would see the
    // "Missing ..." look instead.
    Uuid wide, tall, stream, graphic, transition;
    std::string monitor;
    SFXItem ding{Uuid::generate(), "Ding", "ding.wav"};
    SFXItem theme{Uuid::generate(), "Theme", "theme.wav", false, SFXCategory::music};
};

// Pins title, lit state and colour for the remote. A missing target changes the title but keeps
// the action's colour, so a lost layout is still "#34c759"; a route to an unknown channel is the
// exception and turns gray, "#8e8e93".
TEST_F(TileLooks, TheRemoteLookOfEveryActionAsData) {
    auto& model = build();
    struct Row {
        DeckAction action;
        RemoteTileLook expected;
    };
    // A fresh id that is never stored, so looking it up fails and gives the "Missing ..." titles.
    // For targets named by text, "x" plays the same part.
    const Uuid gone = Uuid::generate();
    // Two rows are expected to be lit in a freshly built studio: "Mic AIR", because the mic is on
    // air, and "Virtual Cam". A change to the initial state in build() shows up here first.
    const std::vector<Row> rows = {
        {DeckAction::withID(Case::loadLayout, wide), {"Wide", false, "#34c759"}},
        {DeckAction::withID(Case::loadLayout, tall), {"Tall", false, "#bf5af2"}},
        {DeckAction::withID(Case::loadLayout, gone), {"Missing scene", false, "#34c759"}},
        {DeckAction::plain(Case::take), {"TAKE", false, "#0a84ff"}},
        {DeckAction::plain(Case::cut), {"CUT", false, "#0a84ff"}},
        {DeckAction::plain(Case::punchBlack), {"Black", false, "#5e5ce6"}},
        {DeckAction::plain(Case::punchBRB), {"BRB", false, "#ff9f0a"}},
        {DeckAction::plain(Case::toggleRecord), {"Record", false, "#ff453a"}},
        {DeckAction::plain(Case::saveReplay), {"Save Replay", false, "#bf5af2"}},
        {DeckAction::withID(Case::toggleStream, stream), {"Main", false, "#ffd60a"}},
        {DeckAction::withID(Case::toggleStream, gone), {"Missing stream", false, "#ffd60a"}},
        {DeckAction::withText(Case::toggleChannelAir, "mic"), {"Mic AIR", true, "#34c759"}},
        {DeckAction::withText(Case::toggleChannelAir, "x"), {"Missing AIR", false, "#34c759"}},
        {DeckAction::channelRoute("mic", ChannelRoute::cue), {"Mic CUE", false, "#ffd60a"}},
        {DeckAction::channelRoute("mic", ChannelRoute::monitor), {"Mic MON", false, "#0a84ff"}},
        {DeckAction::channelRoute("mic", ChannelRoute::afv), {"Mic AFV", false, "#0a84ff"}},
        {DeckAction::channelRoute("x", ChannelRoute::air), {"Missing channel", false, "#8e8e93"}},
        {DeckAction::withText(Case::channelFader, "mic"), {"Mic level", false, "#0a84ff"}},
        {DeckAction::withText(Case::channelFader, "x"), {"Missing level", false, "#0a84ff"}},
        {DeckAction::withText(Case::channelStrip, "mic"), {"Mic strip", false, "#0a84ff"}},
        {DeckAction::withText(Case::channelStrip, "x"), {"Missing strip", false, "#0a84ff"}},
        {DeckAction::withID(Case::playSound, ding.id), {"Ding", false, "#bf5af2"}},
        {DeckAction::withID(Case::playSound, gone), {"Missing sound", false, "#bf5af2"}},
        {DeckAction::plain(Case::stopSounds), {"Stop Sounds", false, "#ff9f0a"}},
        {DeckAction::withID(Case::fireGraphic, graphic), {"Lower third", false, "#2ec4b6"}},
        {DeckAction::withID(Case::fireGraphic, gone), {"Missing graphic", false, "#2ec4b6"}},
        {DeckAction::withID(Case::fireTransition, transition), {"Wipe", false, "#ff9f0a"}},
        {DeckAction::withID(Case::fireTransition, gone), {"Missing transition", false, "#ff9f0a"}},
        {DeckAction::withText(Case::masterStrip, "program"), {"Program out", false, "#ff453a"}},
        {DeckAction::withText(Case::masterStrip, monitor), {"Phones out", false, "#0a84ff"}},
        {DeckAction::withText(Case::masterStrip, "x"), {"Missing output", false, "#0a84ff"}},
        {DeckAction::plain(Case::programScreenshot), {"Screenshot", false, "#64d2ff"}},
        {DeckAction::plain(Case::restartAudio), {"Restart Audio", false, "#30b0c7"}},
        {DeckAction::plain(Case::toggleVirtualCamera), {"Virtual Cam", true, "#34c759"}},
        {DeckAction::plain(Case::toggleNDI), {"NDI Out", false, "#0a84ff"}},
        {DeckAction::plain(Case::presenterBar), {"Presenter", false, "#2ec4b6"}},
        {DeckAction::plain(Case::presenterZoomReset), {"Zoom 1\u00D7", false, "#2ec4b6"}},
        {DeckAction::plain(Case::presenterClearInk), {"Clear Ink", false, "#2ec4b6"}},
    };
    for (const auto& row : rows) {
        // The title is added to a failure message, since the rows share one assertion. EXPECT lets
        // the remaining rows run after a mismatch.
        SCOPED_TRACE(row.expected.title);
        EXPECT_EQ(remoteTileLook(model.deck().deckView(), row.action), row.expected);
    }
}

// Covers the deck's own look, which adds a symbol, a named colour and whether the target exists.
// Here a missing target turns gray with a dashed question mark, where the remote look mostly keeps
// the action's colour. Titles can differ too: the mic's strip is "Mic" here and "Mic strip" on the
// remote.
TEST_F(TileLooks, TheDeckLookOfEveryActionAsData) {
    auto& model = build();
    // One title is enough per row, because it serves as both the shown and the real title in the
    // comparison below.
    struct Row {
        DeckAction action;
        std::string title, symbol;
        NamedColor color;
        bool on, exists;
    };
    const Uuid gone = Uuid::generate();
    using N = NamedColor;
    // The two flags closing each row are lit, then exists. "Mic AIR" has true, true; an idle but
    // valid target has false, true; a missing one has false, false.
    const std::vector<Row> rows = {
        {DeckAction::withID(Case::loadLayout, wide), "Wide", "rectangle.3.group", N::green, false,
         true},
        {DeckAction::withID(Case::loadLayout, tall), "Tall", "rectangle.portrait", N::purple, false,
         true},
        {DeckAction::withID(Case::loadLayout, gone), "Missing scene", "questionmark.square.dashed",
         N::gray, false, false},
        {DeckAction::plain(Case::take), "TAKE", "arrow.right.square.fill", N::blue, false, true},
        {DeckAction::plain(Case::cut), "CUT", "scissors", N::blue, false, true},
        {DeckAction::plain(Case::punchBlack), "Black", "moon.fill", N::indigo, false, true},
        {DeckAction::plain(Case::punchBRB), "BRB", "cup.and.saucer.fill", N::orange, false, true},
        {DeckAction::plain(Case::toggleRecord), "Record", "record.circle", N::red, false, true},
        {DeckAction::plain(Case::saveReplay), "Save Replay", "arrow.counterclockwise.circle.fill",
         N::purple, false, true},
        {DeckAction::withID(Case::toggleStream, stream), "Main", "dot.radiowaves.left.and.right",
         N::yellow, false, true},
        {DeckAction::withText(Case::toggleChannelAir, "mic"), "Mic AIR", "speaker.wave.2.fill",
         N::green, true, true},
        {DeckAction::channelRoute("mic", ChannelRoute::cue), "Mic CUE", "headphones", N::yellow,
         false, true},
        {DeckAction::channelRoute("mic", ChannelRoute::monitor), "Mic MON", "hifispeaker", N::blue,
         false, true},
        {DeckAction::channelRoute("mic", ChannelRoute::afv), "Mic AFV",
         "waveform.badge.magnifyingglass", N::blue, false, true},
        {DeckAction::channelRoute("x", ChannelRoute::cue), "Missing channel",
         "questionmark.square.dashed", N::gray, false, false},
        {DeckAction::withText(Case::channelFader, "mic"), "Mic level", "slider.horizontal.3",
         N::blue, false, true},
        {DeckAction::withText(Case::channelStrip, "mic"), "Mic", "slider.vertical.3", N::blue,
         false, true},
        {DeckAction::withID(Case::playSound, ding.id), "Ding", "music.note", N::purple, false,
         true},
        {DeckAction::withID(Case::playSound, theme.id), "Theme \u221E", "music.note", N::purple,
         false, true},
        {DeckAction::plain(Case::stopSounds), "Stop Sounds", "stop.circle.fill", N::orange, false,
         true},
        {DeckAction::withID(Case::fireGraphic, graphic), "Lower third", "sparkles.tv", N::teal,
         false, true},
        {DeckAction::withID(Case::fireTransition, transition), "Wipe",
         "arrow.triangle.2.circlepath", N::orange, false, true},
        {DeckAction::withText(Case::masterStrip, "program"), "Program out",
         "dot.radiowaves.left.and.right", N::red, false, true},
        {DeckAction::withText(Case::masterStrip, monitor), "Phones out", "headphones", N::blue,
         false, true},
        {DeckAction::withText(Case::masterStrip, "x"), "Missing output",
         "questionmark.square.dashed", N::gray, false, false},
        {DeckAction::plain(Case::programScreenshot), "Screenshot", "camera.fill", N::cyan, false,
         true},
        {DeckAction::plain(Case::restartAudio), "Restart Audio", "arrow.clockwise.circle", N::teal,
         false, true},
        {DeckAction::plain(Case::toggleVirtualCamera), "Virtual Cam", "web.camera.fill", N::green,
         true, true},
        {DeckAction::plain(Case::toggleNDI), "NDI Out", "network", N::blue, false, true},
        {DeckAction::plain(Case::presenterBar), "Presenter", "pencil.and.outline", N::teal, false,
         true},
        {DeckAction::plain(Case::presenterZoomReset), "Zoom 1\u00D7", "1.magnifyingglass", N::teal,
         false, true},
        {DeckAction::plain(Case::presenterClearInk), "Clear Ink", "trash", N::teal, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        const auto look = tileLook(model.deck().deckView(), tileFor(row.action));
        // Without an own label, title and realTitle must be equal, hence row.title twice. The
        // empty braces after the colour mean no custom rgb value, since the tile has no colorHex.
        EXPECT_EQ(
            look,
            (TileLook{row.title, row.title, row.symbol, {row.color, {}}, row.on, row.exists}));
    }
    // This has to follow the loop, whose "Save Replay" row expects the tile to exist. With replay
    // switched off, the same action must report that it does not.
    model.settings().setReplayEnabled(false);
    EXPECT_FALSE(
        tileLook(model.deck().deckView(), tileFor(DeckAction::plain(Case::saveReplay))).exists);
}

// An override replaces just its own part of the look. The real title and the exists flag still
// come from the action, so a customised tile cannot hide that its target is gone.
TEST_F(TileLooks, ATilesOwnLabelSymbolAndColourWin) {
    auto& model = build();
    // A layout id that is not in the store, so the values derived from the action ("Missing
    // scene", not existing) are easy to tell from the overrides.
    auto tile = tileFor(DeckAction::withID(Case::loadLayout, Uuid::generate()));
    // An empty label counts as set: the title becomes "" and does not fall back to "Missing
    // scene".
    tile.label = "";
    tile.symbol = "star";
    // The six hex digits are accepted without a leading "#", and "00ff00" is read as the number
    // 0x00ff00.
    tile.colorHex = "00ff00";
    const auto look = tileLook(model.deck().deckView(), tile);
    EXPECT_EQ(look.title, "");
    EXPECT_EQ(look.realTitle, "Missing scene");
    EXPECT_EQ(look.symbol, "star");
    EXPECT_EQ(look.color.rgb, 0x00ff00u);
    EXPECT_FALSE(look.exists);
    // The first has three digits instead of six; the second has the right length but ends in "g",
    // which is no hex digit. Both must leave rgb empty rather than give a partly read colour.
    for (const char* bad : {"#0f0", "#00ff0g"}) {
        tile.colorHex = bad;
        EXPECT_FALSE(tileLook(model.deck().deckView(), tile).color.rgb) << bad;
    }
}

// The steps share one model and build on each other, so state set early, such as the reconnecting
// stream, is still there in later checks.
TEST_F(TileLooks, LiveStateLightsTheTiles) {
    auto& model = build();
    // Both helpers ask for the deck view inside the call. A view taken once up front could miss
    // the changes made between the checks.
    auto on = [&](DeckAction action) { return remoteTileLook(model.deck().deckView(), action).on; };
    auto color = [&](DeckAction action) {
        return remoteTileLook(model.deck().deckView(), action).colorHex;
    };
    const auto streamTile = DeckAction::withID(Case::toggleStream, stream);

    model.streaming().setState(stream, StreamState::live({}));
    EXPECT_TRUE(on(streamTile));
    EXPECT_EQ(color(streamTile), "#ff453a");
    // Reconnecting stays lit but goes back to "#ffd60a", the same yellow as an idle stream, so the
    // lit flag is what separates the two. Red is kept for a stream that is live.
    model.streaming().setState(stream, StreamState::reconnecting(1));
    EXPECT_TRUE(on(streamTile));
    EXPECT_EQ(color(streamTile), "#ffd60a");

    // A 9:16-only layout is lit while either switcher has it loaded.
    const auto tallTile = DeckAction::withID(Case::loadLayout, tall);
    model.verticalSwitcher().setLoadedLayoutID(tall);
    EXPECT_TRUE(on(tallTile));
    // The vertical switcher is cleared first, so the next check can pass only because of the main
    // switcher.
    model.verticalSwitcher().setLoadedLayoutID(std::nullopt);
    model.switcher().setLoadedLayoutID(tall);
    EXPECT_TRUE(on(tallTile));

    // Only its own sound lights a sound tile; stop sounds is lit by any.
    model.deck().performDeckAction(DeckAction::withID(Case::playSound, ding.id));
    EXPECT_TRUE(on(DeckAction::withID(Case::playSound, ding.id)));
    EXPECT_FALSE(on(DeckAction::withID(Case::playSound, theme.id)));
    EXPECT_TRUE(on(DeckAction::plain(Case::stopSounds)));

    // The zoom tile: off at exactly 1.001, on above.
    auto& presenter = model.presenting().presenter();
    // A step multiplies the zoom factor: 1.0 times 1.001 lands exactly on the threshold.
    presenter.stepZoom(1.001);
    // The exact comparison is intended. If the factor were slightly off, the "off at the
    // threshold" check would prove nothing, so the test stops here.
    ASSERT_EQ(presenter.zoomState().targetFactor, 1.001);
    EXPECT_FALSE(on(DeckAction::plain(Case::presenterZoomReset)));
    // 1.001 times 1.0001 is about 1.0011, just above the threshold, which is enough to light the
    // tile.
    presenter.stepZoom(1.0001);
    EXPECT_TRUE(on(DeckAction::plain(Case::presenterZoomReset)));

    // No stroke has been drawn in this test, so the spotlight alone must count as something to
    // clear.
    model.presenting().presenterInk().store()->setSpotlight(InkSpotlight{});
    EXPECT_TRUE(on(DeckAction::plain(Case::presenterClearInk)));

    // The program strip is lit during be-right-back, which mutes Program.
    f.mixerPort->setProgramMuted(true);
    EXPECT_TRUE(on(DeckAction::withText(Case::masterStrip, "program")));
}

// Follows one deck from empty to two tiles, checking how the column count, tile positions and
// fader values are derived from what the store and the mixer hold.
TEST_F(TileLooks, TheRemoteDeckState) {
    auto& model = build();
    auto& decks = model.deckStore();
    // The first show has no tiles.
    auto state = remoteState(model.deck().deckView());
    EXPECT_EQ(state.deck, decks.activeDeck()->name);
    EXPECT_TRUE(state.tiles.empty());
    // An empty deck reports 8 columns. Once there are tiles, the count follows the rightmost edge,
    // held between 6 and 16 as the next checks show.
    EXPECT_EQ(state.cols, 8);

    // Adds a tile, then moves it to row 0 with height 1 at the given column and width. The
    // returned copy carries the stored id, which later comparisons and updates need.
    auto place = [&](DeckAction action, std::int64_t x, std::int64_t w) {
        decks.addTile(action);
        // The new tile is taken from the end of the active deck's list, so this relies on addTile
        // appending. It is a copy, and changes reach the deck only through updateTile.
        DeckTile tile = decks.activeDeck()->tiles.back();
        tile.gridX = x;
        tile.gridY = 0;
        tile.cellW = w;
        tile.cellH = 1;
        decks.updateTile(tile);
        return tile;
    };
    const auto fader = place(DeckAction::withText(Case::channelFader, "mic"), 0, 3);
    EXPECT_EQ(remoteState(model.deck().deckView()).cols, 6);  // ends at column 3
    const auto custom = place(DeckAction::plain(Case::take), 14, 4);
    state = remoteState(model.deck().deckView());
    EXPECT_EQ(state.cols, 16);  // 18 is limited to 16
    ASSERT_EQ(state.tiles.size(), 2u);
    // The whole object is compared, so an added, dropped or renamed key fails here as well as a
    // wrong value.
    EXPECT_EQ(state.tiles[0], (Json{{"id", fader.id.toString()},
                                    {"label", "Mic level"},
                                    {"on", false},
                                    {"color", "#0a84ff"},
                                    {"kind", "fader"},
                                    {"x", 0},
                                    {"y", 0},
                                    {"w", 3},
                                    {"h", 1},
                                    {"value", 0.5}}));
    // The tile was placed at column 14 with width 4. It is moved left to 16 - 4 = 12 so that it
    // ends inside the 16 columns.
    EXPECT_EQ(state.tiles[1]["x"], 12);

    // Faders: level 2 or above is 1.0; a removed channel is "Missing level" at 0.5.
    model.audioMixer().setLevel("mic", 2.5f);
    EXPECT_EQ(remoteState(model.deck().deckView()).tiles[0]["value"], 1.0);
    // Removing the channel leaves its tile on the deck, so index 0 still refers to the fader
    // below.
    model.audioMixer().removeChannel("mic");
    EXPECT_EQ(remoteState(model.deck().deckView()).tiles[0]["label"], "Missing level");
    EXPECT_EQ(remoteState(model.deck().deckView()).tiles[0]["value"], 0.5);

    // A tile's own label (even empty) and colour win.
    DeckTile relabelled = custom;
    relabelled.label = "";
    relabelled.colorHex = "#123456";
    decks.updateTile(relabelled);
    EXPECT_EQ(remoteState(model.deck().deckView()).tiles[1]["label"], "");
    EXPECT_EQ(remoteState(model.deck().deckView()).tiles[1]["color"], "#123456");
}

}  // namespace
}  // namespace qm
