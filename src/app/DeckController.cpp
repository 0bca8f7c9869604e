/*
 * Turns deck tiles into actions on the show, whether they come from the window, a hot key or the
 * remote. A tile passes through performDeckTile, which handles the settings kept on the tile, and
 * then performDeckAction, which calls the engine, controller or operation concerned. Toggles read
 * the current state from a fresh deck view rather than keep a copy. subscribeDeckChanges must be
 * called once to connect the hot keys and the remote; the constructor only watches for a change of
 * active deck.
 */
#include "app/DeckController.h"

#include <algorithm>
#include <cmath>

#include "app/CueController.h"
#include "app/PresenterController.h"
#include "app/RecordingController.h"
#include "app/RemoteControl.h"
#include "app/SoundEffects.h"
#include "app/TileLooks.h"
#include "audio/AudioMixerEngine.h"
#include "base/HostClock.h"
#include "base/MainQueue.h"
#include "control/deck/DeckStore.h"
#include "control/hotkeys/HotkeyManager.h"
#include "control/presenter/AnnotationSource.h"
#include "control/presenter/InkStore.h"
#include "outputs/StreamDestinationStore.h"
#include "outputs/StreamingEngine.h"
#include "scene/TransitionKind.h"
#include "switcher/SwitcherEngine.h"
#include "switcher/TransitionStore.h"

namespace qm {

namespace {
using Case = DeckAction::Case;

// The two fixed hot keys: Ctrl+Alt+Super with M and with P.
constexpr std::uint32_t kKeyM = 46;
constexpr std::uint32_t kKeyP = 35;
constexpr std::uint32_t kControlOptionCommand = 6400;
// How long after an audio restart configuration changes stay suppressed.
constexpr double kRestartQuietSeconds = 1.0;
}  // namespace

DeckController::DeckController(Engines engines, Collaborators collaborators, Operations operations,
                               DeckReadView view)
    : engines_(engines),
      collaborators_(collaborators),
      operations_(std::move(operations)),
      view_(std::move(view)) {
    // A real change of the active show only.
    activeDeckID_.changed(engines_.decks.activeDeckID());
    // The call above records the id at start, so a store change that leaves the same deck active
    // does not reach activeDeckChanged.
    connect(&engines_.decks, &DeckStore::changed, this, [this] {
        if (activeDeckID_.changed(engines_.decks.activeDeckID())) operations_.activeDeckChanged();
    });
}

// The store announces a change once it is in place; the hot keys follow on the main queue.
void DeckController::subscribeDeckChanges() {
    // Posted rather than run in place: a hot key's own action may change the deck, and its
    // registration should not be torn down while its handler runs.
    connect(&engines_.decks, &DeckStore::changed, this,
            [this] { engines_.mainQueue.post(lifetime_.guard([this] { registerHotkeys(); })); });
    // The signal tells only of later changes, so the keys of the deck already loaded are
    // registered here.
    registerHotkeys();
    // The state callback must return a value even when the controller is gone, so it tests the
    // token itself and answers with an empty state; the other two simply do nothing.
    engines_.remote.setDeck(
        {[alive = lifetime_.token(), this] {
             return alive.expired() ? RemoteDeckState{} : remoteState(deckView());
         },
         lifetime_.guard([this](const std::string& tileID) { fireTileByID(tileID); }),
         lifetime_.guard([this](const std::string& tileID, double value) {
             setTileValueByID(tileID, value);
         })});
    // Comes after setDeck, so a remote enabled by this call already has its deck handlers.
    engines_.remote.applyRemoteEnabled();
}

// The sound mode and the take transition belong to the tile, not to its action, so they are
// handled here. performDeckAction alone would restart the sound and apply the layout with no
// transition named.
void DeckController::performDeckTile(const DeckTile& tile) {
    if (tile.action.kind == Case::playSound) {
        collaborators_.sounds.playSoundTile(tile.action.uuid,
                                            tile.soundMode.value_or(SoundTileMode::restart));
        return;
    }
    if (tile.action.kind == Case::loadLayout && tile.takeTransitionID) {
        operations_.applyLayoutWithTransition(tile.action.uuid, tile.takeTransitionID);
        return;
    }
    performDeckAction(tile.action);
}

void DeckController::performDeckAction(const DeckAction& action) {
    switch (action.kind) {
        case Case::loadLayout:
            operations_.applyLayoutWithTransition(action.uuid, std::nullopt);
            break;
        case Case::take:
            // Names no transition, where the cut below forces one.
            operations_.take(std::nullopt);
            break;
        case Case::cut:
            operations_.take(TransitionKind::cut);
            break;
        case Case::punchBlack:
            operations_.punchBlack();
            break;
        case Case::punchBRB:
            operations_.punchBRB();
            break;
        case Case::toggleStream:
            toggleStream(action.uuid);
            break;
        case Case::toggleChannelAir:
            // A channel that is no longer in the view is ignored, so a tile left over from a
            // removed channel does nothing.
            if (const auto* channel = deckChannel(deckView(), action.text))
                engines_.audioMixer.setAir(!channel->air, action.text);
            break;
        case Case::toggleChannelRoute:
            toggleChannelRoute(action.text, action.route);
            break;
        case Case::playSound:
            collaborators_.sounds.playSoundTile(action.uuid, SoundTileMode::restart);
            break;
        case Case::stopSounds:
            collaborators_.sounds.stopSounds();
            break;
        case Case::fireTransition:
            // The tile holds only the transition's id; once the transition is deleted, the tile
            // does nothing.
            if (const auto custom = engines_.transitions.find(action.uuid))
                engines_.switcher.fireTransition(*custom);
            break;
        case Case::restartAudio:
            // The outputs are read again before the rebuild, so that it works from the current
            // devices. The quiet time counts from the end of the rebuild: clock 100.0 suppresses
            // changes until 101.0.
            engines_.audioMixer.refreshOutputDevices();
            engines_.audioMixer.rebuildAll();
            engines_.audioMixer.setSuppressConfigChangesUntil(engines_.clock.now() +
                                                              kRestartQuietSeconds);
            break;
        case Case::toggleVirtualCamera:
            operations_.toggleVirtualCamera();
            break;
        case Case::toggleNDI:
            operations_.toggleNDIOutput();
            break;
        case Case::presenterBar:
            collaborators_.presenting.togglePresenterBar();
            break;
        case Case::presenterZoomReset:
            collaborators_.presenting.resetPresenterZoom();
            break;
        case Case::presenterClearInk:
            collaborators_.presenting.presenterInk().store()->clear();
            break;
        // Faders and strips are moved, not fired.
        case Case::channelFader:
        case Case::channelStrip:
        case Case::masterStrip:
            break;
        case Case::toggleRecord:
            collaborators_.recording.toggleRecording();
            break;
        case Case::saveReplay:
            operations_.saveReplay();
            break;
        case Case::fireGraphic:
            // The same tile puts the cue on air and takes it off.
            collaborators_.cues.toggleFireGraphic(action.uuid);
            break;
        case Case::programScreenshot:
            operations_.screenshot();
            break;
    }
}

// Flips one of the channel's four switches from the value the view shows now, so a change made in
// the mixer is respected. An unknown channel is ignored.
void DeckController::toggleChannelRoute(const std::string& channelID, ChannelRoute route) {
    const auto* channel = deckChannel(deckView(), channelID);
    if (!channel) return;
    switch (route) {
        case ChannelRoute::air:
            engines_.audioMixer.setAir(!channel->air, channelID);
            break;
        case ChannelRoute::cue:
            engines_.audioMixer.setCue(!channel->cue, channelID);
            break;
        case ChannelRoute::monitor:
            engines_.audioMixer.setMonitor(!channel->monitor, channelID);
            break;
        case ChannelRoute::afv:
            engines_.audioMixer.setAfv(!channel->afv, channelID);
            break;
    }
}

// Starts a destination that is idle or failed and stops one in any other state, so pressing during
// a connection attempt or a reconnect gives it up. A deleted destination is ignored.
void DeckController::toggleStream(const Uuid& destinationID) {
    const auto& destinations = engines_.streamStore.destinations();
    const auto destination = std::find_if(destinations.begin(), destinations.end(),
                                          [&](const auto& d) { return d.id == destinationID; });
    if (destination == destinations.end()) return;
    switch (deckStreamState(deckView(), destinationID)) {
        case StreamState::Kind::idle:
        case StreamState::Kind::error:
            engines_.streaming.start(*destination);
            break;
        case StreamState::Kind::live:
        case StreamState::Kind::connecting:
        case StreamState::Kind::reconnecting:
            engines_.streaming.stop(destinationID);
            // The state is reset here too, so the deck shows the stream as ended at once and the
            // next press can start it.
            engines_.streaming.setState(destinationID, StreamState{});
            break;
    }
}

// Clears everything and registers again, so it can run after each deck change without leaving keys
// of removed tiles or of the previous deck behind. The two fixed keys are registered even when no
// deck is active.
void DeckController::registerHotkeys() {
    engines_.hotkeys.unregisterAllHotkeys();
    engines_.hotkeys.registerHotkey(kKeyM, kControlOptionCommand, lifetime_.guard([this] {
        collaborators_.presenting.toggleMiniMode();
    }));
    engines_.hotkeys.registerHotkey(kKeyP, kControlOptionCommand, lifetime_.guard([this] {
        collaborators_.presenting.togglePresenterBar();
    }));
    const Deck* deck = engines_.decks.activeDeck();
    if (!deck) return;
    for (const auto& tile : deck->tiles) {
        if (!tile.hotkey) continue;
        // The handler holds a copy of the tile, since the deck's list may change or go away. An
        // edited tile therefore acts in its new form only after the keys are registered again.
        engines_.hotkeys.registerHotkey(std::uint32_t(tile.hotkey->keyCode),
                                        std::uint32_t(tile.hotkey->carbonModifiers),
                                        lifetime_.guard([this, tile] { performDeckTile(tile); }));
    }
}

// Looks in the active deck only. Null when the text is not a valid id, no deck is active or the
// tile is not there; otherwise the pointer leads into the deck's tiles and lasts only until they
// change.
const DeckTile* DeckController::activeDeckTile(const std::string& tileID) const {
    const auto id = Uuid::parse(tileID);
    const Deck* deck = engines_.decks.activeDeck();
    if (!id || !deck) return nullptr;
    const auto found = std::find_if(deck->tiles.begin(), deck->tiles.end(),
                                    [&](const DeckTile& tile) { return tile.id == *id; });
    return found == deck->tiles.end() ? nullptr : &*found;
}

void DeckController::fireTileByID(const std::string& tileID) {
    // A copy: firing may change the deck the tile lives in.
    if (const auto* tile = activeDeckTile(tileID)) performDeckTile(DeckTile(*tile));
}

void DeckController::setTileValueByID(const std::string& tileID, double value) {
    const auto* tile = activeDeckTile(tileID);
    // NaN would pass the clamp and silence the channel.
    if (!tile || std::isnan(value)) return;
    const auto kind = tile->action.kind;
    // Only channel faders and channel strips take a value; the master strip and ordinary tiles
    // ignore it.
    if (kind != DeckAction::Case::channelFader && kind != DeckAction::Case::channelStrip) return;
    // The remote's 0 to 1 covers levels 0 to 2: 0.5 sets 1.0, and 1.5 is clamped to 1 and sets
    // 2.0.
    engines_.audioMixer.setLevel(tile->action.text, float(std::clamp(value, 0.0, 1.0)) * 2.0f);
}

}  // namespace qm
