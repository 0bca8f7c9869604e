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

// Lays a deck's tiles (in deck order) on a grid `columns` wide. Tiles with both `gridX` and
// `gridY` come first, kept at their cell: moved into the columns and down past taken cells.
// Then every other tile takes the first free place, row by row from the top, x from 0.
std::vector<PlacedTile> placeTiles(const std::vector<DeckTile>& tiles, std::int64_t columns);

}  // namespace qm
