#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "app/DeckReadView.h"

namespace qm {

class AudioMixerEngine;
class CompositorEngine;
class CueController;
class DeckStore;
class FireGraphicStore;
class HostClock;
class HotkeyManager;
class MainQueue;
class OverlayStore;
struct DeckTile;
struct FireGraphic;

// What the deck views are given: the deck's live state the looks read, the firing of a tile,
// the stores and engines the views change, the clock that drives the scene previews, the queue
// of the delayed resets, and the cue editor from the window's slot (`close` closes its sheet).
struct DeckServices {
    using CueEditorFactory =
        std::function<QWidget*(FireGraphicStore& store, OverlayStore& overlayStore,
                               const FireGraphic& existing, std::function<void()> close)>;

    DeckReadView deck;
    // Does what a tap on the tile does while the deck is played.
    std::function<void(const DeckTile&)> fire;
    DeckStore& decks;
    // The audio tiles' faders and strips.
    AudioMixerEngine& audioMixer;
    CueController& cues;
    FireGraphicStore& fireStore;
    OverlayStore& overlayStore;
    HotkeyManager& hotkeys;
    // The scene tiles' previews, held weakly: a preview may outlive the studio.
    std::weak_ptr<CompositorEngine> engine;
    MainQueue& mainQueue;
    const HostClock& clock;
    CueEditorFactory makeCueEditor;
};

}  // namespace qm
