#include <algorithm>

#include "app/AppModel.h"
#include "app/TileLooks.h"
#include "app/ports/MixerPort.h"
#include "audio/AudioMixerEngine.h"
#include "base/HostClock.h"
#include "control/deck/DeckStore.h"
#include "control/hotkeys/HotkeyManager.h"
#include "control/presenter/AnnotationSource.h"
#include "control/presenter/InkStore.h"
#include "media/SFXStore.h"
#include "outputs/StreamDestinationStore.h"
#include "scene/BaseSource.h"
#include "scene/TransitionKind.h"
#include "switcher/SwitcherEngine.h"
#include "switcher/TransitionStore.h"

// Firing deck tiles, wherever they are fired from (the deck, the mini panel, hot keys, the
// remote), the sound tiles' player, and the global hot keys.

namespace qm {

namespace {
using Case = DeckAction::Case;

// The two fixed hot keys: Ctrl+Alt+Super with M and with P.
constexpr std::uint32_t kKeyM = 46;
constexpr std::uint32_t kKeyP = 35;
constexpr std::uint32_t kControlOptionCommand = 6400;
constexpr double kRestartQuietSeconds = 1.0;
}  // namespace

DeckReadView AppModel::deckView() const {
    return DeckReadView{
        *deckStore_,
        *layoutStore_,
        *switcher_,
        *verticalSwitcher_,
        *recording_,
        *streamStore_,
        *streaming_,
        *audioMixer_,
        *mixerPort_,
        *sfxStore_,
        *fireStore_,
        *transitionStore_,
        *cues_,
        *presenter_,
        *presenterInk_,
        settings_->prefs(),
        ndiSending_,
        sounds_->nowPlayingSFXID(),
        [this](QObject* receiver, std::function<void()> changed) {
            connect(sounds_.get(), &SoundEffects::nowPlayingSFXIDChanged, receiver, changed);
            connect(this, &AppModel::ndiSendingChanged, receiver, changed);
            connect(settings_.get(), &StudioSettings::settingsChanged, receiver, changed);
        }};
}

void AppModel::performDeckTile(const DeckTile& tile) {
    if (tile.action.kind == Case::playSound) {
        sounds_->playSoundTile(tile.action.uuid, tile.soundMode.value_or(SoundTileMode::restart));
        return;
    }
    if (tile.action.kind == Case::loadLayout && tile.takeTransitionID) {
        applyLayoutWithTransition(tile.action.uuid, tile.takeTransitionID);
        return;
    }
    performDeckAction(tile.action);
}

void AppModel::performDeckAction(const DeckAction& action) {
    switch (action.kind) {
        case Case::loadLayout:
            applyLayoutWithTransition(action.uuid, std::nullopt);
            break;
        case Case::take:
            take(*switcher_, std::nullopt);
            break;
        case Case::cut:
            take(*switcher_, TransitionKind::cut);
            break;
        case Case::punchBlack:
            punchBlack(*switcher_);
            break;
        case Case::punchBRB:
            punchBRB(*switcher_);
            break;
        case Case::toggleStream:
            toggleStream(action.uuid);
            break;
        case Case::toggleChannelAir:
            if (const auto* channel = deckChannel(deckView(), action.text))
                audioMixer_->setAir(!channel->air, action.text);
            break;
        case Case::toggleChannelRoute:
            toggleChannelRoute(action.text, action.route);
            break;
        case Case::playSound:
            sounds_->playSoundTile(action.uuid, SoundTileMode::restart);
            break;
        case Case::stopSounds:
            sounds_->stopSounds();
            break;
        case Case::fireTransition:
            if (const auto custom = transitionStore_->find(action.uuid))
                switcher_->fireTransition(*custom);
            break;
        case Case::restartAudio:
            audioMixer_->refreshOutputDevices();
            audioMixer_->rebuildAll();
            audioMixer_->setSuppressConfigChangesUntil(env_.hostClock.now() + kRestartQuietSeconds);
            break;
        case Case::toggleVirtualCamera:
            settings_->setVirtualCameraEnabled(!settings_->virtualCameraEnabled());
            break;
        case Case::toggleNDI:
            toggleNDIOutput();
            break;
        case Case::presenterBar:
            togglePresenterBar();
            break;
        case Case::presenterZoomReset:
            resetPresenterZoom();
            break;
        case Case::presenterClearInk:
            presenterInk_->store()->clear();
            break;
        // Faders and strips are moved, not fired.
        case Case::channelFader:
        case Case::channelStrip:
        case Case::masterStrip:
            break;
        case Case::toggleRecord:
            recording_->toggleRecording();
            break;
        case Case::saveReplay:
            saveReplay();
            break;
        case Case::fireGraphic:
            cues_->toggleFireGraphic(action.uuid);
            break;
        case Case::programScreenshot:
            screenshot();
            break;
    }
}

void AppModel::toggleChannelRoute(const std::string& channelID, ChannelRoute route) {
    const auto* channel = deckChannel(deckView(), channelID);
    if (!channel) return;
    switch (route) {
        case ChannelRoute::air:
            audioMixer_->setAir(!channel->air, channelID);
            break;
        case ChannelRoute::cue:
            audioMixer_->setCue(!channel->cue, channelID);
            break;
        case ChannelRoute::monitor:
            audioMixer_->setMonitor(!channel->monitor, channelID);
            break;
        case ChannelRoute::afv:
            audioMixer_->setAfv(!channel->afv, channelID);
            break;
    }
}

void AppModel::punchBlack(SwitcherEngine& switcher) {
    addBlackStill();
    if (!sourceWithID(std::string(kBlackStillID))) return;
    MixerScene black;
    black.name = "Black";
    black.layers = {LayerState(std::string(kBlackStillID))};
    switcher.notifyLeavingLoadedLayout();
    switcher.setLoadedLayoutID(std::nullopt);
    switcher.setScene(black, true);
    switcher.takeBuiltIn(TransitionKind::cut, 0);
}

void AppModel::punchBRB(SwitcherEngine& switcher) {
    std::optional<std::string> sourceID = muteSourceID_;
    if (!sourceID) {
        const auto still = std::find_if(sources_.begin(), sources_.end(), [](const auto& source) {
            return source->kind() == SourceKind::still;
        });
        if (still == sources_.end()) return;
        sourceID = (*still)->id();
    }
    switcher.toggleBRB(*sourceID, displayNameForSource(*sourceID));
}

void AppModel::toggleStream(const Uuid& destinationID) {
    const auto& destinations = streamStore_->destinations();
    const auto destination = std::find_if(destinations.begin(), destinations.end(),
                                          [&](const auto& d) { return d.id == destinationID; });
    if (destination == destinations.end()) return;
    switch (deckStreamState(deckView(), destinationID)) {
        case StreamState::Kind::idle:
        case StreamState::Kind::error:
            streaming_->start(*destination);
            break;
        case StreamState::Kind::live:
        case StreamState::Kind::connecting:
        case StreamState::Kind::reconnecting:
            streaming_->stop(destinationID);
            streaming_->setState(destinationID, StreamState{});
            break;
    }
}

void AppModel::registerHotkeys() {
    hotkeys_->unregisterAllHotkeys();
    hotkeys_->registerHotkey(kKeyM, kControlOptionCommand,
                             weakly([](AppModel& model) { model.toggleMiniMode(); }));
    hotkeys_->registerHotkey(kKeyP, kControlOptionCommand,
                             weakly([](AppModel& model) { model.togglePresenterBar(); }));
    const Deck* deck = deckStore_->activeDeck();
    if (!deck) return;
    for (const auto& tile : deck->tiles) {
        if (!tile.hotkey) continue;
        hotkeys_->registerHotkey(std::uint32_t(tile.hotkey->keyCode),
                                 std::uint32_t(tile.hotkey->carbonModifiers),
                                 weakly([tile](AppModel& model) { model.performDeckTile(tile); }));
    }
}

}  // namespace qm
