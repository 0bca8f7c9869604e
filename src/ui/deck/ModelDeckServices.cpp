/*
 * Fills the deck views' services from a single AppModel.
 */
#include "ui/deck/ModelDeckServices.h"

#include "app/AppModel.h"

namespace qm {

DeckServices modelDeckServices(AppModel& model, MainQueue& mainQueue, const HostClock& clock,
                               DeckServices::CueEditorFactory makeCueEditor) {
    // The values are positional and must follow the order of DeckServices' members. The firing
    // callback keeps a reference to the model and asks it for its deck at each tile, so the model
    // must outlive the services.
    return DeckServices{model.deck().deckView(),
                        [&model](const DeckTile& tile) { model.deck().performDeckTile(tile); },
                        model.deckStore(),
                        model.audioMixer(),
                        model.cues(),
                        model.fireStore(),
                        model.overlayStore(),
                        model.hotkeys(),
                        model.engineHandle(),
                        mainQueue,
                        clock,
                        std::move(makeCueEditor)};
}

}  // namespace qm
