#pragma once

#include "control/deck/DeckTile.h"

namespace qm {

// How a tile's footprint is drawn: a single cell shows only its icon, a one-row strip lays
// icon and label side by side, a large tile (4 × 4 and up) uses the biggest fonts.
enum class TileShape { single, strip, large, regular };

TileShape tileShape(const TileCells& cells);

}  // namespace qm
