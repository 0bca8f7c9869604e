#include "control/deck/Deck.h"

namespace qm {

void to_json(Json& j, const Deck& deck) {
    j = Json{{"id", deck.id}, {"name", deck.name}, {"tiles", deck.tiles}};
}

void from_json(const Json& j, Deck& deck) {
    requireObject(j, "Deck");
    Deck decoded;
    readRequired(j, "id", decoded.id);
    readRequired(j, "name", decoded.name);
    readRequired(j, "tiles", decoded.tiles);
    deck = std::move(decoded);
}

}  // namespace qm
