/*
 * Fills the deck views' services from the separate studio parts in a DeckStudio, with looks and
 * firing taken from its deck controller.
 */
#include "ui/deck/StudioDeckServices.h"

#include "app/DeckController.h"

namespace qm {

DeckServices studioDeckServices(const DeckStudio& studio, MainQueue& mainQueue,
                                const HostClock& clock,
                                DeckServices::CueEditorFactory makeCueEditor) {
    // The callback below refers to the controller itself, not to `studio`, so the DeckStudio may
    // be a temporary. The controller must outlive the services.
    DeckController& deck = studio.deck;
    return DeckServices{deck.deckView(),
                        [&deck](const DeckTile& tile) { deck.performDeckTile(tile); },
                        studio.decks,
                        studio.audioMixer,
                        studio.cues,
                        studio.fireStore,
                        studio.overlayStore,
                        studio.hotkeys,
                        studio.engine,
                        mainQueue,
                        clock,
                        std::move(makeCueEditor)};
}

}  // namespace qm
