#pragma once

#include <optional>
#include <string>

#include "app/DeckReadView.h"
#include "app/TileLook.h"
#include "base/JsonCoding.h"
#include "control/deck/DeckTile.h"
#include "control/deck/TilePlacement.h"
#include "control/remote/RemoteServer.h"
#include "outputs/StreamState.h"

namespace qm {

struct ChannelInfo;

// How deck tiles look in the deck views and on the remote page, from the deck's live state.

// The action's default look overridden by the tile's label, symbol and colour.
TileLook tileLook(const DeckReadView& deck, const DeckTile& tile);
// The look of the tile's action alone; the tile's other fields are not read.
TileLook defaultTileLook(const DeckReadView& deck, const DeckTile& tile);
RemoteTileLook remoteTileLook(const DeckReadView& deck, const DeckAction& action);
// One record of the remote page's state message.
Json remoteTileState(const DeckReadView& deck, const PlacedTile& placed);
// The active deck's name, records and column count; the defaults without an active deck.
RemoteDeckState remoteState(const DeckReadView& deck);

// The lookups the looks and the firing share: the first channel with the id, none when gone;
// a destination's stream state, idle when it has none.
const ChannelInfo* deckChannel(const DeckReadView& deck, const std::string& channelID);
StreamState::Kind deckStreamState(const DeckReadView& deck, const Uuid& destinationID);

}  // namespace qm
