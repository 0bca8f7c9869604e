#pragma once

#include <string>
#include <vector>

#include "base/JsonCoding.h"
#include "base/Uuid.h"
#include "control/deck/DeckTile.h"

namespace qm {

// One show: a named free grid of tiles, in the order they were added.
struct Deck {
    Uuid id = Uuid::generate();
    std::string name;
    std::vector<DeckTile> tiles;
    bool operator==(const Deck&) const = default;
};

void to_json(Json& j, const Deck& deck);
void from_json(const Json& j, Deck& deck);

}  // namespace qm
