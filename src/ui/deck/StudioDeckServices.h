#pragma once

#include <memory>

#include "ui/deck/DeckServices.h"

namespace qm {

class DeckController;

// The parts of the studio the deck views act on.
struct DeckStudio {
    DeckController& deck;
    DeckStore& decks;
    AudioMixerEngine& audioMixer;
    CueController& cues;
    FireGraphicStore& fireStore;
    OverlayStore& overlayStore;
    HotkeyManager& hotkeys;
    std::weak_ptr<CompositorEngine> engine;
};

// The deck views' services: the deck's looks and firing come from the deck controller.
DeckServices studioDeckServices(const DeckStudio& studio, MainQueue& mainQueue,
                                const HostClock& clock,
                                DeckServices::CueEditorFactory makeCueEditor = {});

}  // namespace qm
