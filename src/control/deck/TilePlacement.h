#pragma once

#include <cstdint>
#include <vector>

#include "control/deck/DeckTile.h"

namespace qm {

// A tile at its grid cell, counted from 0.
struct PlacedTile {
    DeckTile tile;
    std::int64_t x = 0;
    std::int64_t y = 0;
};

// The last saved row placement reads; rows below it are read as this one (the file keeps them).
inline constexpr std::int64_t kMaxSavedRow = 9999;

// Lays a deck's tiles on a grid `columns` wide; one placement per tile, in the deck's order.
// Tiles with both `gridX` and `gridY` come first, kept at their cell: moved into the columns and
// down past taken cells. Then every other tile takes the first free place, row by row from the
// top, x from 0.
std::vector<PlacedTile> placeTiles(const std::vector<DeckTile>& tiles, std::int64_t columns);

}  // namespace qm
