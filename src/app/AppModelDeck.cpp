/*
 * Puts a black or BRB picture on a given switcher. Black replaces the scene and cuts to it at
 * once, after detaching the loaded layout, while BRB is a toggle left to the switcher.
 */
#include <algorithm>

#include "app/AppModel.h"
#include "scene/BaseSource.h"
#include "scene/TransitionKind.h"
#include "switcher/SwitcherEngine.h"

// The black and BRB punches, fired from the deck and the control rail.

namespace qm {

void AppModel::punchBlack(SwitcherEngine& switcher) {
    library_->addBlackStill();
    if (!library_->sourceWithID(std::string(SourceLibrary::kBlackStillID))) return;
    MixerScene black;
    black.name = "Black";
    black.layers = {LayerState(std::string(SourceLibrary::kBlackStillID))};
    // The leaving notice goes out while the layout's id and scene are still in place. The id is
    // cleared before the black scene is set because the autosave writes the preview into whichever
    // layout is loaded.
    switcher.notifyLeavingLoadedLayout();
    switcher.setLoadedLayoutID(std::nullopt);
    switcher.setScene(black, true);
    switcher.takeBuiltIn(TransitionKind::cut, 0);
}

void AppModel::punchBRB(SwitcherEngine& switcher) {
    std::optional<std::string> sourceID = muteSourceID_;
    if (!sourceID) {
        // Without a chosen mute source, the first still in library order is used; with no still at
        // all, nothing happens.
        const auto& sources = library_->sources();
        const auto still = std::find_if(sources.begin(), sources.end(), [](const auto& source) {
            return source->kind() == SourceKind::still;
        });
        if (still == sources.end()) return;
        sourceID = (*still)->id();
    }
    switcher.toggleBRB(*sourceID, library_->displayNameForSource(*sourceID));
}

}  // namespace qm
