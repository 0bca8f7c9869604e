/*
 * Sorts a footprint by the first rule that matches: 4×1 is a strip, 1×4 and 3×5 are regular.
 */
#include "ui/deck/TileShape.h"

namespace qm {

TileShape tileShape(const TileCells& cells) {
    if (cells.width == 1 && cells.height == 1) return TileShape::single;
    if (cells.height == 1 && cells.width >= 2) return TileShape::strip;
    if (cells.width >= 4 && cells.height >= 4) return TileShape::large;
    return TileShape::regular;
}

}  // namespace qm
