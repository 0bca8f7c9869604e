/*
 * Presses deck tiles and checks what reaches the rest of the studio: mixer, sounds, switcher,
 * streams, recording, replay, cues and hot keys. An action can be performed bare or as part of a
 * tile, and the tile adds settings such as a sound mode or a take transition. Sound output, stream
 * transports and the key grabber are fakes that record what they were asked to do. Results often
 * arrive through the main queue, so it is drained between a press and its check. Two of the tests
 * are tables whose rows run in order on one model and build on each other.
 */
#include <gtest/gtest.h>

#include "../outputs/FakeStreamTransport.h"
#include "AppModelFixture.h"
#include "WaitUntil.h"
#include "app/LayoutStore.h"
#include "app/MediaFolders.h"
#include "app/TileLooks.h"
#include "audio/AudioMixerEngine.h"
#include "control/deck/DeckStore.h"
#include "control/hotkeys/HotkeyManager.h"
#include "control/presenter/AnnotationSource.h"
#include "control/presenter/InkStore.h"
#include "control/presenter/PresenterEngine.h"
#include "media/FireGraphicStore.h"
#include "media/SFXStore.h"
#include "outputs/ReplayBuffer.h"
#include "outputs/StreamDestinationStore.h"
#include "scene/BaseSource.h"
#include "scene/StaticSource.h"
#include "scene/TransitionKind.h"
#include "switcher/SwitcherEngine.h"
#include "switcher/TransitionStore.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using test::AppModelFixture;
using Case = DeckAction::Case;

// A tiny picture will do, since the tests that use it compare source ids and not pixels.
std::shared_ptr<BaseSource> still(std::string id, std::string name) {
    auto picture = PixelBuffer::create(8, 8);
    picture->fill(0, 0, 255, 255);
    return std::make_shared<StaticSource>(std::move(id), std::move(name), picture);
}

// Leaves the other fields at their defaults, so the tile has no hot key, sound mode or take
// transition until a test sets one.
DeckTile tileFor(DeckAction action) {
    DeckTile tile;
    tile.action = std::move(action);
    return tile;
}

class DeckDispatch : public testing::Test {
  protected:
    // The fake mixer and the transport factory are put in place before build(), so the model is
    // made with them.
    DeckDispatch() {
        f.fakeMixer();
        f.transports = [this] {
            // Each transport gets a script of its own, and the shared pointer kept here lets it be
            // inspected after the transport is gone.
            scripts.push_back(std::make_shared<test::FakeTransportScript>());
            return std::make_unique<test::FakeStreamTransport>(scripts.back());
        };
    }
    // Called by each test rather than from SetUp. Adds what the actions need as targets: a
    // microphone that is on air, and two sounds.
    AppModel& build() {
        auto& model = f.build();
        test::addOnAirMic(model);
        model.sfxStore().appendGenerated(ding);
        model.sfxStore().appendGenerated(drone);
        return model;
    }
    // Looks the row up anew on every call, so it shows the present state. The channel must exist,
    // which build() sees to.
    const ChannelInfo& mic() {
        const auto& rows = f.model->audioMixer().channels();
        return rows[*f.model->audioMixer().channelIndex("mic")];
    }
    // Performs the action alone; tests that depend on the tile's own settings call performDeckTile
    // instead.
    void fire(DeckAction action) { f.model->deck().performDeckAction(action); }

    // A snapshot of what the dispatch may change, to show that an action changed nothing.
    struct Observed {
        // The fields are values, not references, so a snapshot stays as it was while the model
        // moves on. The defaulted comparison covers each field, including one added later.
        MixerScene program, preview;
        std::optional<Uuid> loaded;
        bool brb;
        ChannelInfo channel;
        std::size_t played;
        bool vcam, bar;
        std::set<Uuid> fired;
        std::size_t sources;
        bool operator==(const Observed&) const = default;
    };
    Observed observe() {
        auto& m = *f.model;
        // Filled by position: the order here must follow the order of the fields above.
        return {m.switcher().programScene(),
                m.switcher().previewScene(),
                m.switcher().loadedLayoutID(),
                m.switcher().brbActive(),
                mic(),
                f.mixerPort->played.size(),
                m.settings().virtualCameraEnabled(),
                m.presenting().presenter().barVisible(),
                m.switcher().firedTransitionIDs(),
                m.library().sources().size()};
    }

    AppModelFixture f;
    std::vector<std::shared_ptr<test::FakeTransportScript>> scripts;
    SFXItem ding{Uuid::generate(), "Ding", "ding.wav"};
    SFXItem drone{Uuid::generate(), "Drone", "drone.wav"};
};

TEST_F(DeckDispatch, EachActionHasItsEffect) {
    auto& model = build();
    CustomTransition wipe;
    wipe.name = "Wipe";
    model.transitionStore().setTransitions({wipe});
    // Searches the whole log, which is enough here because the expected line comes from one row
    // only.
    auto logged = [&](const std::string& line) {
        const auto& log = model.messageLog().lines();
        return std::find(log.begin(), log.end(), line) != log.end();
    };
    struct Row {
        const char* name;
        DeckAction action;
        std::function<bool()> happened;
    };
    // The order matters. The afv row expects the cue and monitor routes set by the two rows before
    // it and the air taken away by the first; stopSounds needs the sound started just above it;
    // punchBlack replaces the whole Program and comes last.
    const std::vector<Row> rows = {
        {"toggleChannelAir", DeckAction::withText(Case::toggleChannelAir, "mic"),
         [&] { return !mic().air; }},
        {"route cue", DeckAction::channelRoute("mic", ChannelRoute::cue),
         [&] { return mic().cue; }},
        {"route monitor", DeckAction::channelRoute("mic", ChannelRoute::monitor),
         [&] { return mic().monitor; }},
        {"route afv flips only afv", DeckAction::channelRoute("mic", ChannelRoute::afv),
         [&] { return mic().afv && mic().cue && mic().monitor && !mic().air; }},
        {"playSound", DeckAction::withID(Case::playSound, ding.id),
         [&] {
             return f.mixerPort->played.size() == 1 && model.sounds().nowPlayingSFXID() == ding.id;
         }},
        {"stopSounds", DeckAction::plain(Case::stopSounds),
         [&] { return !f.mixerPort->playing && !model.sounds().nowPlayingSFXID(); }},
        {"fireTransition", DeckAction::withID(Case::fireTransition, wipe.id),
         [&] { return model.switcher().firedTransitionIDs().count(wipe.id) == 1; }},
        {"toggleVirtualCamera", DeckAction::plain(Case::toggleVirtualCamera),
         [&] { return !model.settings().virtualCameraEnabled(); }},
        {"toggleNDI without an NDI runtime", DeckAction::plain(Case::toggleNDI),
         [&] {
             return logged("NDI is unavailable on this machine: the NDI runtime is not installed.");
         }},
        {"presenterBar", DeckAction::plain(Case::presenterBar),
         [&] { return model.presenting().presenter().barVisible(); }},
        {"presenterZoomReset", DeckAction::plain(Case::presenterZoomReset),
         [&] { return !model.presenting().presenter().isZoomed(); }},
        {"presenterClearInk", DeckAction::plain(Case::presenterClearInk),
         [&] { return !model.presenting().presenterInk().store()->hasInk(); }},
        {"punchBlack", DeckAction::plain(Case::punchBlack),
         [&] {
             const auto& layers = model.switcher().programScene().layers;
             return layers.size() == 1 && layers[0].sourceID == "still:black";
         }},
    };
    // Gives the zoom reset and clear ink rows something to undo; without this they would pass with
    // no effect at all.
    model.presenting().presenter().zoom(Point{0.2, 0.2}, 1.0);
    InkStroke stroke;
    stroke.points = {{0.1, 0.1, 1}, {0.2, 0.2, 1}};
    model.presenting().presenterInk().store()->beginStroke(stroke);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fire(row.action);
        // Some effects are answered on the main queue and are not visible until it has run.
        f.queue.runDue();
        EXPECT_TRUE(row.happened());
    }
}

// What the recording, the replay and the screenshot write is finished on their own threads and
// reported through the main queue; a row waits for its outcome, bounded. Rows run in order:
// nothing is rendered before the rows that need a frame tick the clock, and the replay buffer
// is on unless switched off.
TEST_F(DeckDispatch, OnAirTilesReachTheirOperationsAndLightWhileOnAir) {
    auto& model = build();
    model.library().registerSource(std::make_shared<test::PictureSource>("still:logo", "Logo"));
    FireGraphic cue;
    cue.name = "Logo bug";
    cue.sourceID = "still:logo";
    model.fireStore().upsert(cue);
    auto ticks = [&](int count) {
        for (int i = 0; i < count; ++i) f.tick();
    };
    std::size_t rowStart = 0;
    // Looks only at lines logged since the current row began, so a message from an earlier row
    // cannot satisfy a later one. Returns the first match in full, from which rows cut the file
    // name.
    auto loggedSince = [&](const std::string& prefix) -> std::optional<std::string> {
        const auto& log = model.messageLog().lines();
        for (auto line = log.begin() + std::ptrdiff_t(rowStart); line != log.end(); ++line)
            if (line->rfind(prefix, 0) == 0) return *line;
        return std::nullopt;
    };
    // Asks for the look a tile would have in the deck view, so it tests what the operator sees and
    // not just the state of the model.
    auto lit = [&](DeckAction action) {
        return tileLook(model.deck().deckView(), tileFor(std::move(action))).on;
    };
    // Uses the overloads that report an error instead of throwing, so a file that does not exist
    // yet simply counts as not written. An empty file does not count either.
    auto written = [](const fs::path& file) {
        std::error_code error;
        return fs::is_regular_file(file, error) && fs::file_size(file, error) > 0;
    };
    // A folder that does not exist gives an empty list rather than an exception.
    auto filesIn = [&](const fs::path& folder) {
        std::vector<fs::path> files;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error))
            if (written(entry.path())) files.push_back(entry.path());
        return files;
    };
    const auto replays = appSupportSubfolder("Replays");
    const auto record = DeckAction::plain(Case::toggleRecord);
    const auto fireCue = DeckAction::withID(Case::fireGraphic, cue.id);

    // The before step prepares the row and runs ahead of its action; done is polled, so it must be
    // cheap to repeat and give false until everything is in place.
    struct Row {
        const char* name;
        std::function<void()> before;
        DeckAction action;
        std::function<bool()> done;
    };
    const std::vector<Row> rows = {
        {"screenshot before any frame", [] {}, DeckAction::plain(Case::programScreenshot),
         [&] { return loggedSince("Nothing to screenshot — the Program is empty.").has_value(); }},
        {"replay save with the buffer off", [&] { model.settings().setReplayEnabled(false); },
         DeckAction::plain(Case::saveReplay),
         [&] {
             return loggedSince("Replay buffer is off — enable it in Settings → General.") &&
                    filesIn(replays).empty();
         }},
        {"record starts", [&] { model.settings().setReplayEnabled(true); }, record,
         [&] {
             // Three separate signs have to agree: the recorder's state, the lit tile and the log
             // line.
             return model.recording().isRecording() && lit(record) &&
                    loggedSince("Recording to ").has_value();
         }},
        {"record stops with the movie written", [&] { ticks(3); }, record,
         [&] {
             // The log line may come after the state has changed, so each poll returns false until
             // both are there and the tile is dark. The rest of the line names the folder that
             // holds the movie.
             const auto saved = loggedSince("Recording saved: ");
             if (!saved || model.recording().isRecording() || lit(record)) return false;
             const auto folder = model.recording().recordingsFolderURL() /
                                 saved->substr(std::string("Recording saved: ").size());
             return written(folder / "program.mov");
         }},
        {"replay save with the buffer on",
         [&] {
             // The buffer made anew when switched on keeps only the frames after it.
             model.replay().waitUntilEncoded();
             // The three new frames must be encoded before the save is pressed, which is why a
             // second wait follows them.
             ticks(3);
             model.replay().waitUntilEncoded();
         },
         DeckAction::plain(Case::saveReplay),
         [&] {
             const auto saved = loggedSince("Replay saved: ");
             // Exactly one file, because the row with the buffer off left none, and the log must
             // name that very file.
             return saved && filesIn(replays).size() == 1 &&
                    *saved == "Replay saved: " + filesIn(replays)[0].filename().string();
         }},
        {"screenshot of a rendered Program",
         [&] {
             // An empty Program is rendered black for the outputs but leaves no picture.
             MixerScene logo;
             logo.layers = {LayerState("still:logo")};
             model.switcher().setScene(logo, false);
             ticks(1);
         },
         DeckAction::plain(Case::programScreenshot),
         [&] {
             const auto saved = loggedSince("Screenshot saved: ");
             return saved && written(model.recording().recordingsFolderURL() /
                                     saved->substr(std::string("Screenshot saved: ").size()));
         }},
        {"cue fired and lit", [] {}, fireCue,
         [&] { return model.cues().activeFireIDs().count(cue.id) == 1 && lit(fireCue); }},
        {"cue pressed again leaves the air", [] {}, fireCue,
         [&] { return model.cues().activeFireIDs().empty() && !lit(fireCue); }},
    };
    // Waits for the registered picture and the other sources to start, since later rows render and
    // fire it.
    ASSERT_TRUE(test::waitUntil([&] {
        f.queue.runDue();
        return model.library().startingIDs().empty();
    }));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.before();
        // Taken after the before step, so whatever the preparation logs is not mistaken for the
        // result of the action.
        rowStart = model.messageLog().lines().size();
        fire(row.action);
        // A failed row does not end the test, so the ones after it still run and report.
        EXPECT_TRUE(test::waitUntil(
            [&] {
                f.queue.runDue();
                return row.done();
            },
            std::chrono::seconds(30)))
            << [&] {
                   // Gathers the lines logged during the row. It runs only when the expectation
                   // fails, since the streamed message is not evaluated otherwise.
                   std::string since;
                   for (auto i = rowStart; i < model.messageLog().lines().size(); ++i)
                       since += model.messageLog().lines()[i] + "\n";
                   return since;
               }();
    }
}

TEST_F(DeckDispatch, AnActionWhoseTargetIsGoneOrThatIsMovedNotFiredDoesNothing) {
    auto& model = build();
    // Two kinds of action: those whose id or channel name matches nothing, and faders and strips,
    // which are controls to be moved and have nothing to fire even though the mic exists.
    const std::vector<DeckAction> actions = {
        DeckAction::withID(Case::loadLayout, Uuid::generate()),
        DeckAction::withID(Case::toggleStream, Uuid::generate()),
        DeckAction::withText(Case::toggleChannelAir, "gone"),
        DeckAction::channelRoute("gone", ChannelRoute::afv),
        DeckAction::withID(Case::playSound, Uuid::generate()),
        DeckAction::withID(Case::fireTransition, Uuid::generate()),
        DeckAction::withID(Case::fireGraphic, Uuid::generate()),
        DeckAction::withText(Case::channelFader, "mic"),
        DeckAction::withText(Case::channelStrip, "mic"),
        DeckAction::withText(Case::masterStrip, "program"),
        DeckAction::plain(Case::punchBRB),  // no mute source, no still
    };
    // Taken once for all the rows, so a change made by one action also shows up in the ones after
    // it.
    const auto before = observe();
    for (const auto& action : actions) {
        SCOPED_TRACE(std::string(caseName(action.kind)));
        fire(action);
        f.queue.runDue();
        EXPECT_TRUE(observe() == before);
        // A stream that is not configured must not even get an entry in the state table.
        EXPECT_TRUE(model.streaming().states().empty());
        // Such presses are silent. This also relies on build() logging nothing.
        EXPECT_TRUE(model.messageLog().lines().empty());
    }
}

TEST_F(DeckDispatch, PunchBlackEndsWithBlackOnProgramInStudioMode) {
    auto& model = build();
    // In studio mode a scene change normally goes to the preview first; the punch has to reach
    // Program without a take.
    model.switcher().setStudioMode(true);
    fire(DeckAction::plain(Case::punchBlack));
    f.queue.runDue();
    const auto& program = model.switcher().programScene();
    EXPECT_EQ(program.name, "Black");
    ASSERT_EQ(program.layers.size(), 1u);
    EXPECT_EQ(program.layers[0].sourceID, "still:black");
    // The black scene comes from no layout, so none may be shown as loaded.
    EXPECT_FALSE(model.switcher().loadedLayoutID());
}

TEST_F(DeckDispatch, BeRightBackUsesTheFirstStillWhenNoMuteSourceIsSet) {
    auto& model = build();
    model.switcher().setSelectedTransition(TransitionKind::cut);  // the punch takes at once
    // Two stills are registered so that the choice means something: the one registered first must
    // win.
    model.library().registerSource(still("image:/a.png", "Card A"));
    model.library().registerSource(still("image:/b.png", "Card B"));
    fire(DeckAction::plain(Case::punchBRB));
    f.queue.runDue();
    EXPECT_TRUE(model.switcher().brbActive());
    ASSERT_EQ(model.switcher().programScene().layers.size(), 1u);
    EXPECT_EQ(model.switcher().programScene().layers[0].sourceID, "image:/a.png");
    // The same tile ends the state it started.
    fire(DeckAction::plain(Case::punchBRB));
    f.queue.runDue();
    EXPECT_FALSE(model.switcher().brbActive());
}

TEST_F(DeckDispatch, StreamTileStartsOnErrorAndStopsToIdleWhileReconnecting) {
    auto& model = build();
    StreamDestination destination;
    destination.name = "Main";
    destination.serverURL = "rtmp://127.0.0.1:1/live";
    model.streamStore().add(destination);
    // Stored under the destination's id before the stream is started, so that the start finds a
    // key.
    ASSERT_TRUE(StreamDestinationStore::saveStreamKey(f.keychain, "key", destination.id));
    const auto toggle = DeckAction::withID(Case::toggleStream, destination.id);

    // An error counts as stopped, so the press starts the stream again. The state is set by hand
    // to reach this case without a real failure.
    model.streaming().setState(destination.id, StreamState::error("down"));
    fire(toggle);
    EXPECT_EQ(model.streaming().state(destination.id).kind, StreamState::Kind::connecting);

    // Reconnecting counts as running, so the press gives up and goes to idle instead of making
    // another attempt.
    model.streaming().setState(destination.id, StreamState::reconnecting(1));
    fire(toggle);
    EXPECT_EQ(model.streaming().state(destination.id).kind, StreamState::Kind::idle);
}

TEST_F(DeckDispatch, RestartAudioIgnoresConfigurationChangesForOneSecond) {
    auto& model = build();
    fire(DeckAction::plain(Case::restartAudio));
    // At 0.9 s after the restart a change is still ignored; 0.2 s later, at 1.1 s, it asks for a
    // rebuild. The restart may itself cause such changes, and answering them would restart the
    // audio again.
    f.clock.advance(0.9);
    model.audioMixer().handleConfigurationChange();
    EXPECT_FALSE(model.audioMixer().rebuildPending());
    f.clock.advance(0.2);
    model.audioMixer().handleConfigurationChange();
    EXPECT_TRUE(model.audioMixer().rebuildPending());
}

TEST_F(DeckDispatch, SoundTilesFollowTheirMode) {
    auto& model = build();
    auto played = [&] { return f.mixerPort->played.size(); };
    // Each press, and the end of a sound, is answered on the main queue before the next event.
    auto press = [&](const SFXItem& item, std::optional<SoundTileMode> mode) {
        auto tile = tileFor(DeckAction::withID(Case::playSound, item.id));
        tile.soundMode = mode;
        model.deck().performDeckTile(tile);
        f.queue.runDue();
    };
    // Plays the part of the sound port reporting that a sound has run out, which is what a loop
    // answers to.
    auto soundEnds = [&] {
        f.mixerPort->finishSound();
        f.queue.runDue();
    };

    // No mode is restart: twice plays twice.
    press(ding, std::nullopt);
    press(ding, std::nullopt);
    EXPECT_EQ(played(), 2u);

    // Stop mode: stops its own sound, starts its own over another.
    press(ding, SoundTileMode::stop);
    // Still 2: the press only stopped the sound that was playing.
    EXPECT_EQ(played(), 2u);
    EXPECT_FALSE(f.mixerPort->playing);
    EXPECT_FALSE(model.sounds().nowPlayingSFXID());
    // Plays 3 and 4: with the drone playing, the stop tile for the other sound starts its own.
    press(drone, SoundTileMode::restart);
    press(ding, SoundTileMode::stop);
    EXPECT_EQ(played(), 4u);
    EXPECT_EQ(model.sounds().nowPlayingSFXID(), ding.id);

    // Loop: the end of the sound starts it again; a loop press of another item moves the loop;
    // pressing the looping one again ends it for good.
    press(drone, SoundTileMode::loop);
    EXPECT_EQ(model.sounds().loopingSFXID(), drone.id);
    soundEnds();
    // The loop press was play 5 and the repeat after the end is play 6.
    EXPECT_EQ(played(), 6u);
    press(ding, SoundTileMode::loop);
    EXPECT_EQ(model.sounds().loopingSFXID(), ding.id);
    EXPECT_EQ(played(), 7u);
    press(ding, SoundTileMode::loop);
    EXPECT_FALSE(model.sounds().loopingSFXID());
    EXPECT_FALSE(f.mixerPort->playing);
    soundEnds();
    // The end of a sound reported after the loop was switched off must not start a seventh repeat,
    // so the count stays at 7.
    EXPECT_EQ(played(), 7u);

    // A restart press ends a loop; after stopSounds the end does not restart it either.
    press(drone, SoundTileMode::loop);
    press(ding, SoundTileMode::restart);
    EXPECT_FALSE(model.sounds().loopingSFXID());
    press(drone, SoundTileMode::loop);
    model.sounds().stopSounds();
    f.queue.runDue();
    soundEnds();
    // Three presses since 7 make 10: the drone looped, the ding restarted, the drone looped again.
    // An eleventh would mean that the loop had outlived stopSounds.
    EXPECT_EQ(played(), 10u);
    EXPECT_FALSE(model.sounds().nowPlayingSFXID());
}

TEST_F(DeckDispatch, ALayoutTileLoadsWithItsTransitionTheActionWithout) {
    auto& model = build();
    model.layoutStore().add(MixerScene{}, "Wide");
    // The store gives the layout its id, so it is read back from the end of the list.
    const Uuid layoutID = model.layoutStore().layouts().back().id;
    CustomTransition wipe;
    model.transitionStore().setTransitions({wipe});
    model.switcher().setStudioMode(true);

    auto tile = tileFor(DeckAction::withID(Case::loadLayout, layoutID));
    tile.takeTransitionID = wipe.id;
    model.deck().performDeckTile(tile);
    EXPECT_EQ(model.layouts().pendingTakeTransition(), wipe.id);

    // Performing the bare action also clears the transition left pending by the tile press;
    // otherwise the next take would use one that nobody chose for it.
    model.deck().performDeckAction(tile.action);
    EXPECT_FALSE(model.layouts().pendingTakeTransition());
    EXPECT_EQ(model.switcher().loadedLayoutID(), layoutID);
}

TEST_F(DeckDispatch, HotKeysAreTheFixedPairThenTheActiveDecksTilesReRegisteredOnEveryChange) {
    auto& model = build();
    auto& decks = model.deckStore();
    // The store makes the tile itself, so the key is added by copying the last tile, changing it
    // and handing it back. A tile without a key is left as it was.
    auto addTile = [&](DeckAction action, std::optional<std::uint32_t> key) {
        decks.addTile(action);
        if (!key) return;
        DeckTile tile = decks.activeDeck()->tiles.back();
        tile.hotkey = HotkeyBinding{*key, 6400, "x"};
        decks.updateTile(tile);
    };
    addTile(DeckAction::plain(Case::toggleVirtualCamera), 0);
    addTile(DeckAction::plain(Case::take), std::nullopt);
    addTile(DeckAction::plain(Case::presenterClearInk), 1);  // refused below
    addTile(DeckAction::plain(Case::presenterZoomReset), 2);
    // Makes the fake turn this combination down, as happens when another program already holds it.
    f.keys.refused.insert({1, 6400});
    f.keys.grabbed.clear();
    f.queue.runDue();  // the store's changes are answered on the main queue
    // Drops what the changes to the store caused to be registered, so the list below comes from
    // the one explicit call.
    f.keys.grabbed.clear();
    const std::uint32_t before = model.hotkeys().nextID();
    model.deck().registerHotkeys();
    // The first two are the fixed pair, then come the tiles in deck order. The take tile has no
    // key, and key 1 is missing because it was refused, yet the tile after it still gets its key.
    const std::vector<KeyCombination> expected = {{46, 6400}, {35, 6400}, {0, 6400}, {2, 6400}};
    EXPECT_EQ(f.keys.grabbed, expected);
    EXPECT_EQ(model.hotkeys().refs().size(), 4u);
    // Two fixed keys and three tile keys make five attempts, of which four succeed. A number is
    // used up even by a refusal, so it cannot end up meaning another tile.
    EXPECT_EQ(model.hotkeys().nextID(), before + 5);  // the refused key used its number

    // A tile's key fires that tile.
    f.keys.press({0, 6400});
    f.queue.runDue();
    EXPECT_FALSE(model.settings().virtualCameraEnabled());

    // Another show becomes active: only the fixed pair; switching back brings the tiles back.
    const Uuid first = *decks.activeDeckID();
    // A new deck becomes active at once and has no tiles, so the tile keys of the first must be
    // released.
    decks.addDeck("Second");
    f.queue.runDue();
    EXPECT_EQ(model.hotkeys().refs().size(), 2u);
    decks.setActiveDeckID(first);
    f.queue.runDue();
    // Four again and not five, since the refused key is still refused.
    EXPECT_EQ(model.hotkeys().refs().size(), 4u);
}

}  // namespace
}  // namespace qm
