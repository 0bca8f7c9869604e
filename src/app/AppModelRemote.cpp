#include <algorithm>
#include <cmath>

#include "app/AppModel.h"
#include "audio/AudioMixerEngine.h"
#include "control/deck/DeckStore.h"

// The remote control's calls into the model: firing and setting the active deck's tiles (the
// server, its token and address are in RemoteControl).

namespace qm {

const DeckTile* AppModel::activeDeckTile(const std::string& tileID) const {
    const auto id = Uuid::parse(tileID);
    const Deck* deck = deckStore_->activeDeck();
    if (!id || !deck) return nullptr;
    const auto found = std::find_if(deck->tiles.begin(), deck->tiles.end(),
                                    [&](const DeckTile& tile) { return tile.id == *id; });
    return found == deck->tiles.end() ? nullptr : &*found;
}

void AppModel::fireTileByID(const std::string& tileID) {
    // A copy: firing may change the deck the tile lives in.
    if (const auto* tile = activeDeckTile(tileID)) performDeckTile(DeckTile(*tile));
}

void AppModel::setTileValueByID(const std::string& tileID, double value) {
    const auto* tile = activeDeckTile(tileID);
    // NaN would pass the clamp and silence the channel.
    if (!tile || std::isnan(value)) return;
    const auto kind = tile->action.kind;
    if (kind != DeckAction::Case::channelFader && kind != DeckAction::Case::channelStrip) return;
    audioMixer_->setLevel(tile->action.text, float(std::clamp(value, 0.0, 1.0)) * 2.0f);
}

}  // namespace qm
