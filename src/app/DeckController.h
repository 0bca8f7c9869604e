#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <string>

#include "app/DeckReadView.h"
#include "app/MainQueueTimers.h"
#include "base/Lifetime.h"
#include "base/Uuid.h"
#include "control/deck/DeckTile.h"

namespace qm {

class AudioMixerEngine;
class CueController;
class DeckStore;
class HostClock;
class HotkeyManager;
class MainQueue;
class PresenterController;
class RecordingController;
class RemoteControl;
class SoundEffects;
class StreamDestinationStore;
class StreamingEngine;
class SwitcherEngine;
class TransitionStore;
enum class TransitionKind;

// Firing deck tiles, wherever they are fired from (the deck, the mini panel, hot keys, the
// remote), the global hot keys, the remote control's calls on the active deck's tiles, and the
// active deck as the layouts follow it.
//
// Main thread only. Hot keys, the remote's calls and queued re-registrations do nothing once the
// controller is gone.
class DeckController : public QObject {
    Q_OBJECT
  public:
    // The engines and stores deck actions drive; the tiles' looks read them through `view`.
    struct Engines {
        DeckStore& decks;
        HotkeyManager& hotkeys;
        RemoteControl& remote;
        AudioMixerEngine& audioMixer;
        StreamDestinationStore& streamStore;
        StreamingEngine& streaming;
        const TransitionStore& transitions;
        SwitcherEngine& switcher;
        const HostClock& clock;
        MainQueue& mainQueue;
    };
    struct Collaborators {
        SoundEffects& sounds;
        RecordingController& recording;
        CueController& cues;
        PresenterController& presenting;
    };
    // Operations of the rest of the studio that tiles fire.
    struct Operations {
        std::function<void(const Uuid& layoutID, std::optional<Uuid> transitionID)>
            applyLayoutWithTransition;
        // On the main switcher; `kind` absent is TAKE.
        std::function<void(std::optional<TransitionKind> kind)> take;
        std::function<void()> punchBlack;
        std::function<void()> punchBRB;
        std::function<void()> toggleVirtualCamera;
        std::function<void()> toggleNDIOutput;
        std::function<void()> saveReplay;
        std::function<void()> screenshot;
        // The active deck became another one.
        std::function<void()> activeDeckChanged;
    };

    // Follows the active deck from here on.
    DeckController(Engines engines, Collaborators collaborators, Operations operations,
                   DeckReadView view);
    DeckController(const DeckController&) = delete;
    DeckController& operator=(const DeckController&) = delete;

    void performDeckTile(const DeckTile& tile);
    void performDeckAction(const DeckAction& action);
    // What the tile looks read (TileLooks.h).
    DeckReadView deckView() const { return view_; }
    void fireTileByID(const std::string& tileID);
    void setTileValueByID(const std::string& tileID, double value);
    void registerHotkeys();
    // Registers the hot keys again at every change of the decks, and hands the remote control
    // the active deck; once, in the model's construction.
    void subscribeDeckChanges();

  private:
    void toggleStream(const Uuid& destinationID);
    void toggleChannelRoute(const std::string& channelID, ChannelRoute route);
    const DeckTile* activeDeckTile(const std::string& tileID) const;

    Engines engines_;
    Collaborators collaborators_;
    Operations operations_;
    DeckReadView view_;
    ChangeFilter<std::optional<Uuid>> activeDeckID_;
    Lifetime lifetime_;
};

}  // namespace qm
