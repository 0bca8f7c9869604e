/*
 * Turns a deck action and the live state behind it into what a tile shows, in one form for the
 * deck views and another for the remote page. Both paths ask deckTargetName whether the target
 * still exists and deckActionIsOn whether the tile is lit, then choose title and colour by action
 * kind. tileLook lays a tile's own overrides over defaultTileLook; remoteState places the active
 * deck's tiles and remoteTileState makes a JSON record of each. The two looks keep separate
 * switches with their own titles and colours, so a new action kind needs a case in both.
 */
#include "app/TileLooks.h"

#include <algorithm>

#include "app/CueController.h"
#include "app/LayoutStore.h"
#include "app/ModelSettings.h"
#include "app/RecordingController.h"
#include "app/ports/MixerPort.h"
#include "audio/AudioMixerEngine.h"
#include "base/HexColor.h"
#include "control/deck/DeckStore.h"
#include "control/deck/TilePlacement.h"
#include "control/presenter/AnnotationSource.h"
#include "control/presenter/InkStore.h"
#include "control/presenter/PresenterEngine.h"
#include "media/FireGraphicStore.h"
#include "media/SFXStore.h"
#include "outputs/StreamDestinationStore.h"
#include "outputs/StreamingEngine.h"
#include "switcher/SwitcherEngine.h"
#include "switcher/TransitionStore.h"

// Both looks share the live state and the target lookups.

namespace qm {

namespace {

using Case = DeckAction::Case;
// The text of a masterStrip action that means the program bus. It is tested before the monitors
// are searched, so a monitor with this id would not be reached.
constexpr std::string_view kProgramBus = "program";

// Linear search in which the first match wins. The pointer aims into the list passed in, so it
// must not be used after that list changes or goes away.
template <class List, class Key>
auto* findByID(const List& list, const Key& id) {
    const auto found =
        std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.id == id; });
    return found == list.end() ? nullptr : &*found;
}

// Having no main layers is not enough: the vertical layers must be set as well, though they may be
// an empty list. A scene with neither counts as an ordinary one.
bool isVerticalOnly(const MixerScene& scene) {
    return scene.layers.empty() && scene.verticalLayers.has_value();
}

// The return after the switch serves a value outside the enumerators.
std::string_view routeWord(ChannelRoute route) {
    switch (route) {
        case ChannelRoute::air:
            return "AIR";
        case ChannelRoute::cue:
            return "CUE";
        case ChannelRoute::monitor:
            return "MON";
        case ChannelRoute::afv:
            return "AFV";
    }
    return "AIR";
}

// Reads the flag that matches the route, so a route tile lights for its own route whatever the
// channel's other flags say.
bool routeFlag(const ChannelInfo& channel, ChannelRoute route) {
    switch (route) {
        case ChannelRoute::air:
            return channel.air;
        case ChannelRoute::cue:
            return channel.cue;
        case ChannelRoute::monitor:
            return channel.monitor;
        case ChannelRoute::afv:
            return channel.afv;
    }
    return false;
}

// Decides which remote records become faders with a value. A masterStrip is not among them and
// reaches the remote page as a button.
bool isFaderAction(const DeckAction& action) {
    return action.kind == Case::channelFader || action.kind == Case::channelStrip;
}

// Null when the scene is gone. The deck look dereferences the result after its missing-target
// return; the remote look has no such return and tests the pointer.
const MixerScene* layoutFor(const DeckReadView& deck, const DeckAction& action) {
    return findByID(deck.layouts.layouts(), action.uuid);
}

// The name of the action's target; nullopt when it names one that is gone. Actions without a
// target give an empty name.
std::optional<std::string> deckTargetName(const DeckReadView& deck, const DeckAction& action) {
    // Turns a null lookup into nullopt and copies the name otherwise, so the result does not
    // depend on the store afterwards.
    auto nameOf = [](const auto* found) -> std::optional<std::string> {
        if (!found) return std::nullopt;
        return found->name;
    };
    switch (action.kind) {
        case Case::loadLayout:
            return nameOf(layoutFor(deck, action));
        case Case::toggleStream:
            return nameOf(findByID(deck.streamStore.destinations(), action.uuid));
        // Channel actions find their target by the string id in text, whereas scenes, streams,
        // sounds, graphics and transitions go by uuid.
        case Case::toggleChannelAir:
        case Case::toggleChannelRoute:
        case Case::channelFader:
        case Case::channelStrip:
            return nameOf(deckChannel(deck, action.text));
        case Case::playSound:
            return nameOf(deck.sfxStore.find(action.uuid));
        case Case::fireGraphic:
            return nameOf(deck.fireStore.find(action.uuid));
        case Case::fireTransition:
            return nameOf(findByID(deck.transitionStore.transitions(), action.uuid));
        case Case::masterStrip:
            // The program bus cannot be missing, so it answers with an empty name and its title is
            // supplied by the look switches.
            if (action.text == kProgramBus) return std::string();
            return nameOf(findByID(deck.audioMixer.monitors(), action.text));
        // An empty name means there is nothing to look up, while nullopt means the target is gone.
        // A new kind with a target needs a case above, or its tile would never be shown as
        // missing.
        default:
            return std::string();
    }
}

// Kinds with a target check that it still exists as well as its live state. A sound deleted while
// it plays, for example, goes dark even though its id still matches nowPlayingSFXID.
bool deckActionIsOn(const DeckReadView& deck, const DeckAction& action) {
    switch (action.kind) {
        case Case::loadLayout:
            // Either switcher having the scene loaded lights the tile, so one scene can be lit
            // through the main or the vertical canvas.
            return layoutFor(deck, action) &&
                   (deck.switcher.loadedLayoutID() == action.uuid ||
                    deck.verticalSwitcher.loadedLayoutID() == action.uuid);
        case Case::take:
            return deck.switcher.isTransitioning();
        case Case::punchBRB:
            return deck.switcher.brbActive();
        case Case::toggleRecord:
            return deck.recording.isRecording();
        // A stream counts as lit from the moment it connects and stays lit while it reconnects.
        // The colour is stricter: it turns red at live, so a connecting stream is lit but yellow.
        case Case::toggleStream: {
            if (!findByID(deck.streamStore.destinations(), action.uuid)) return false;
            const auto state = deckStreamState(deck, action.uuid);
            return state == StreamState::Kind::live || state == StreamState::Kind::connecting ||
                   state == StreamState::Kind::reconnecting;
        }
        case Case::toggleChannelAir:
            if (const auto* channel = deckChannel(deck, action.text)) return channel->air;
            return false;
        case Case::toggleChannelRoute:
            if (const auto* channel = deckChannel(deck, action.text))
                return routeFlag(*channel, action.route);
            return false;
        // The matching id must coincide with a mixer that is playing, so an id left over after the
        // sound has ended does not light the tile. stopSounds below ignores the id and lights for
        // whichever sound plays.
        case Case::playSound:
            return deck.nowPlayingSFXID == action.uuid && deck.mixer.sfxPlaying() &&
                   deck.sfxStore.find(action.uuid);
        case Case::stopSounds:
            return deck.mixer.sfxPlaying();
        case Case::fireGraphic:
            return deck.cues.activeFireIDs().count(action.uuid) > 0 &&
                   deck.fireStore.find(action.uuid);
        case Case::fireTransition:
            return deck.switcher.firedTransitionIDs().count(action.uuid) > 0 &&
                   findByID(deck.transitionStore.transitions(), action.uuid);
        case Case::masterStrip:
            if (action.text == kProgramBus) return deck.mixer.programMuted();
            if (const auto* monitor = findByID(deck.audioMixer.monitors(), action.text))
                return monitor->muted;
            return false;
        case Case::toggleVirtualCamera:
            return deck.settings.virtualCameraEnabled;
        case Case::toggleNDI:
            return deck.ndiSending;
        case Case::presenterBar:
            return deck.presenter.barVisible();
        case Case::presenterZoomReset:
            return deck.presenter.isZoomed();
        case Case::presenterClearInk:
            return deck.presenterInk.store()->hasInk();
        // Kinds without a lit state end here, among them cut, punchBlack, saveReplay and the two
        // fader kinds.
        default:
            return false;
    }
}

}  // namespace

// Takes a string because channels are identified by the action's text, not its uuid. The callers
// here test for null before reading a flag or level.
const ChannelInfo* deckChannel(const DeckReadView& deck, const std::string& channelID) {
    return findByID(deck.audioMixer.channels(), channelID);
}

// Reads the engine's state map without asking whether the destination is still stored, so a
// removed one may still have an entry. Callers that care check the store first, as deckActionIsOn
// does.
StreamState::Kind deckStreamState(const DeckReadView& deck, const Uuid& id) {
    const auto& states = deck.streaming.states();
    const auto found = states.find(id);
    return found == states.end() ? StreamState::Kind::idle : found->second.kind;
}

// Handles a missing target first and returns, so the second switch can dereference the name and
// the lookups it repeats without testing them again.
TileLook defaultTileLook(const DeckReadView& deck, const DeckTile& tile) {
    const DeckAction& action = tile.action;
    const auto name = deckTargetName(deck, action);
    const bool on = deckActionIsOn(deck, action);
    // Fills the fields every existing target shares. realTitle stays empty and rgb unset, because
    // tileLook supplies both from the finished look and the tile.
    auto look = [on](std::string title, std::string symbol, NamedColor color) {
        return TileLook{std::move(title), {}, std::move(symbol), {color, {}}, on, true};
    };
    // Reached by the kinds for which deckTargetName can return nullopt. Five have their own
    // wording and the default serves the four channel kinds. The tile turns grey and unlit, with
    // exists false.
    if (!name) {
        std::string title;
        switch (action.kind) {
            case Case::loadLayout:
                title = "Missing scene";
                break;
            case Case::toggleStream:
                title = "Missing stream";
                break;
            case Case::playSound:
                title = "Missing sound";
                break;
            case Case::fireGraphic:
                title = "Missing graphic";
                break;
            case Case::fireTransition:
                title = "Missing transition";
                break;
            case Case::masterStrip:
                title = "Missing output";
                break;
            default:
                title = "Missing channel";
                break;
        }
        return TileLook{title, {},   "questionmark.square.dashed", {NamedColor::gray, {}},
                        false, false};
    }
    switch (action.kind) {
        case Case::loadLayout:
            // layoutFor cannot return null here, since the same lookup has just produced the name.
            if (isVerticalOnly(*layoutFor(deck, action)))
                return look(*name, "rectangle.portrait", NamedColor::purple);
            return look(*name, "rectangle.3.group", NamedColor::green);
        case Case::take:
            return look("TAKE", "arrow.right.square.fill", NamedColor::blue);
        case Case::cut:
            return look("CUT", "scissors", NamedColor::blue);
        case Case::punchBlack:
            return look("Black", "moon.fill", NamedColor::indigo);
        case Case::punchBRB:
            return look("BRB", "cup.and.saucer.fill", NamedColor::orange);
        case Case::toggleRecord:
            return look(deck.recording.isRecording() ? "Recording" : "Record", "record.circle",
                        NamedColor::red);
        case Case::saveReplay: {
            auto replay =
                look("Save Replay", "arrow.counterclockwise.circle.fill", NamedColor::purple);
            // With replay switched off the tile is marked as not existing but keeps its usual
            // title, symbol and colour, unlike the grey look of a missing target. The remote look
            // has no such flag and shows no difference.
            replay.exists = deck.settings.replayEnabled;
            return replay;
        }
        case Case::toggleStream:
            return look(*name, "dot.radiowaves.left.and.right",
                        deckStreamState(deck, action.uuid) == StreamState::Kind::live
                            ? NamedColor::red
                            : NamedColor::yellow);
        case Case::toggleChannelAir:
            return look(*name + " AIR", "speaker.wave.2.fill", NamedColor::green);
        case Case::toggleChannelRoute: {
            const std::string title = *name + " " + std::string(routeWord(action.route));
            // Monitor and afv share blue and are told apart by symbol and by the word in the
            // title. A channel "Mic" on the cue route reads "Mic CUE".
            switch (action.route) {
                case ChannelRoute::air:
                    return look(title, "speaker.wave.2.fill", NamedColor::green);
                case ChannelRoute::cue:
                    return look(title, "headphones", NamedColor::yellow);
                case ChannelRoute::monitor:
                    return look(title, "hifispeaker", NamedColor::blue);
                case ChannelRoute::afv:
                    return look(title, "waveform.badge.magnifyingglass", NamedColor::blue);
            }
            return look(title, "speaker.wave.2.fill", NamedColor::green);
        }
        case Case::channelFader:
            return look(*name + " level", "slider.horizontal.3", NamedColor::blue);
        case Case::channelStrip:
            return look(*name, "slider.vertical.3", NamedColor::blue);
        case Case::playSound: {
            // The name check above has already proved that this sound is in the store. Music gets
            // an infinity sign after its name here, while the remote title stays bare.
            const bool music = deck.sfxStore.find(action.uuid)->category == SFXCategory::music;
            return look(music ? *name + " \u221E" : *name, "music.note", NamedColor::purple);
        }
        case Case::stopSounds:
            return look("Stop Sounds", "stop.circle.fill", NamedColor::orange);
        case Case::fireGraphic:
            return look(*name, "sparkles.tv", NamedColor::teal);
        case Case::fireTransition:
            return look(*name, "arrow.triangle.2.circlepath", NamedColor::orange);
        case Case::masterStrip:
            // The program bus has an empty name, so the general form would give just " out". A
            // monitor called "Booth" becomes "Booth out".
            if (action.text == kProgramBus)
                return look("Program out", "dot.radiowaves.left.and.right", NamedColor::red);
            return look(*name + " out", "headphones", NamedColor::blue);
        case Case::programScreenshot:
            return look("Screenshot", "camera.fill", NamedColor::cyan);
        case Case::restartAudio:
            return look("Restart Audio", "arrow.clockwise.circle", NamedColor::teal);
        case Case::toggleVirtualCamera:
            return look("Virtual Cam", "web.camera.fill", NamedColor::green);
        case Case::toggleNDI:
            return look("NDI Out", "network", NamedColor::blue);
        case Case::presenterBar:
            return look("Presenter", "pencil.and.outline", NamedColor::teal);
        case Case::presenterZoomReset:
            return look("Zoom 1\u00D7", "1.magnifyingglass", NamedColor::teal);
        case Case::presenterClearInk:
            return look("Clear Ink", "trash", NamedColor::teal);
    }
    // Reached by a kind that has no case above. Such a kind also takes the default in
    // deckTargetName, so its title is empty.
    return look(*name, "questionmark.square.dashed", NamedColor::gray);
}

// Applies whichever overrides the tile carries. Presence alone is tested, so a label that is set
// but empty still replaces the title.
TileLook tileLook(const DeckReadView& deck, const DeckTile& tile) {
    TileLook look = defaultTileLook(deck, tile);
    // Saved before the label is applied, or the action's own name would be lost. A tile for the
    // scene "Wide" labelled "Intro" gets title "Intro" and realTitle "Wide".
    look.realTitle = look.title;
    if (tile.label) look.title = *tile.label;
    if (tile.symbol) look.symbol = *tile.symbol;
    if (tile.colorHex) {
        // Text that does not parse as a colour leaves rgb unset, and the named default goes on
        // showing.
        if (const auto rgb = rgbFromHex(*tile.colorHex)) look.color.rgb = *rgb;
    }
    return look;
}

// Has no early return for a missing target, so cases must cope with an empty name and null lookups
// themselves. Most do so through the named helper.
RemoteTileLook remoteTileLook(const DeckReadView& deck, const DeckAction& action) {
    const auto name = deckTargetName(deck, action);
    const bool on = deckActionIsOn(deck, action);
    // The suffix joins an existing name, while the missing text stands alone. With " AIR" and
    // "Missing AIR", a channel "Mic" gives "Mic AIR" and a deleted one gives "Missing AIR".
    auto named = [&](std::string_view suffix, std::string_view missing) {
        return name ? *name + std::string(suffix) : std::string(missing);
    };
    auto look = [on](std::string title, std::string_view color) {
        return RemoteTileLook{std::move(title), on, std::string(color)};
    };
    switch (action.kind) {
        case Case::loadLayout: {
            const auto* layout = layoutFor(deck, action);
            // The scene may be gone here, so the pointer is tested before its layers are read. A
            // missing scene gets the green of an ordinary one.
            return look(named("", "Missing scene"),
                        layout && isVerticalOnly(*layout) ? "#bf5af2" : "#34c759");
        }
        case Case::take:
            return look("TAKE", "#0a84ff");
        case Case::cut:
            return look("CUT", "#0a84ff");
        case Case::punchBlack:
            return look("Black", "#5e5ce6");
        case Case::punchBRB:
            return look("BRB", "#ff9f0a");
        case Case::toggleRecord:
            return look(deck.recording.isRecording() ? "Recording" : "Record", "#ff453a");
        case Case::saveReplay:
            return look("Save Replay", "#bf5af2");
        case Case::toggleStream:
            // The name is tested first because the engine may still hold a live state for a
            // destination that has been removed; that one shows yellow, not red.
            return look(named("", "Missing stream"),
                        name && deckStreamState(deck, action.uuid) == StreamState::Kind::live
                            ? "#ff453a"
                            : "#ffd60a");
        case Case::toggleChannelAir:
            return look(named(" AIR", "Missing AIR"), "#34c759");
        case Case::toggleChannelRoute: {
            // The title below dereferences the name, so a missing channel has to leave here. This
            // is the one remote case that turns grey; other missing targets keep the colour of
            // their kind.
            if (!name) return look("Missing channel", "#8e8e93");
            const std::string title = *name + " " + std::string(routeWord(action.route));
            switch (action.route) {
                case ChannelRoute::air:
                    return look(title, "#34c759");
                case ChannelRoute::cue:
                    return look(title, "#ffd60a");
                case ChannelRoute::monitor:
                case ChannelRoute::afv:
                    return look(title, "#0a84ff");
            }
            return look(title, "#0a84ff");
        }
        case Case::channelFader:
            return look(named(" level", "Missing level"), "#0a84ff");
        case Case::channelStrip:
            return look(named(" strip", "Missing strip"), "#0a84ff");
        case Case::playSound:
            return look(named("", "Missing sound"), "#bf5af2");
        case Case::stopSounds:
            return look("Stop Sounds", "#ff9f0a");
        case Case::fireGraphic:
            return look(named("", "Missing graphic"), "#2ec4b6");
        case Case::fireTransition:
            return look(named("", "Missing transition"), "#ff9f0a");
        case Case::masterStrip:
            // Tested ahead of the general form because the program bus has an empty name.
            if (action.text == kProgramBus) return look("Program out", "#ff453a");
            return look(named(" out", "Missing output"), "#0a84ff");
        case Case::programScreenshot:
            return look("Screenshot", "#64d2ff");
        case Case::restartAudio:
            return look("Restart Audio", "#30b0c7");
        case Case::toggleVirtualCamera:
            return look("Virtual Cam", "#34c759");
        case Case::toggleNDI:
            return look("NDI Out", "#0a84ff");
        case Case::presenterBar:
            return look("Presenter", "#2ec4b6");
        case Case::presenterZoomReset:
            return look("Zoom 1\u00D7", "#2ec4b6");
        case Case::presenterClearInk:
            return look("Clear Ink", "#2ec4b6");
    }
    // A kind without a case gets an empty title on the default blue.
    return look(named("", ""), "#0a84ff");
}

// The tile's label and colour replace the look's here, since remoteTileLook sees just the action.
// The colour text is passed on as stored, without the parsing tileLook does, and the tile's symbol
// is not sent.
Json remoteTileState(const DeckReadView& deck, const PlacedTile& placed) {
    const DeckTile& tile = placed.tile;
    const auto look = remoteTileLook(deck, tile.action);
    const auto cells = tile.cells();
    Json record = {{"id", tile.id.toString()},
                   {"label", tile.label.value_or(look.title)},
                   {"on", look.on},
                   {"color", tile.colorHex.value_or(look.colorHex)},
                   {"kind", "button"},
                   {"x", placed.x},
                   {"y", placed.y},
                   {"w", cells.width},
                   {"h", cells.height}};
    // Fader tiles overwrite the "button" kind set above and gain a value.
    if (isFaderAction(tile.action)) {
        record["kind"] = "fader";
        const auto* channel = deckChannel(deck, tile.action.text);
        // Maps a channel level onto a fader position from half its value, capped at 1: level 1.0
        // gives 0.5, level 2.0 gives 1.0, and 3.0 also gives 1.0. A missing channel sits at 0.5,
        // the position of level 1.0.
        record["value"] = channel ? std::min(double(channel->level) * 0.5, 1.0) : 0.5;
    }
    return record;
}

// Works out the column count first, because placing the tiles depends on it and the page receives
// the same number.
RemoteDeckState remoteState(const DeckReadView& deck) {
    const Deck* active = deck.decks.activeDeck();
    if (!active) return {};
    // The width for a deck without tiles; otherwise it is replaced below.
    std::int64_t cols = 8;
    if (!active->tiles.empty()) {
        std::int64_t rightEdge = 0;
        for (const auto& tile : active->tiles)
            rightEdge = std::max(rightEdge, tile.gridX.value_or(0) + tile.cells().width);
        // The grid reaches the rightmost tile edge but stays within 6 to 16 columns. A tile at
        // column 7 that is 2 wide gives 9; one at column 15 that is 4 wide reaches 19 and is cut
        // to 16. A tile without a gridX counts from column 0, so it adds just its width.
        cols = std::clamp<std::int64_t>(rightEdge, 6, 16);
    }
    // Json::array() keeps the tiles an array even for an empty deck, where a default Json would be
    // null. The clamp above means the cast to int loses nothing.
    RemoteDeckState state{active->name, Json::array(), int(cols)};
    for (const auto& placed : placeTiles(active->tiles, cols))
        state.tiles.push_back(remoteTileState(deck, placed));
    return state;
}

}  // namespace qm
