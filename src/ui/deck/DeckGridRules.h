#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "control/deck/TilePlacement.h"

namespace qm {

// The arithmetic of the deck's free grid: columns, height, and where a move or resize ends.
// Distances are in points; cells are counted from 0 at the top left.
struct DeckGridMetrics {
    int unit = 64;
    int gap = 8;
    int pitch() const { return unit + gap; }
};

// max(4, whole cell pitches in width + gap).
int deckColumns(int width, const DeckGridMetrics& metrics);
// The largest y + h of the placements (at least 1), plus 4 rows to drop onto while editing.
std::int64_t deckRows(const std::vector<PlacedTile>& placed, bool editing);
int deckHeight(std::int64_t rows, const DeckGridMetrics& metrics);

// True when the w × h cells at (x, y) meet a placed tile other than `tileID`.
bool overlapsOthers(const std::vector<PlacedTile>& placed, const Uuid& tileID, std::int64_t x,
                    std::int64_t y, const TileCells& cells);

// The cell a move drag by (dx, dy) ends on, kept inside the columns and below row 0; nothing
// when it would cover another tile.
struct GridCell {
    std::int64_t x = 0;
    std::int64_t y = 0;
    bool operator==(const GridCell&) const = default;
};
std::optional<GridCell> moveTarget(const std::vector<PlacedTile>& placed, const PlacedTile& moved,
                                   double dx, double dy, std::int64_t columns,
                                   const DeckGridMetrics& metrics);

// The size in cells a resize drag by (dx, dy) ends on: at least 1, at most 8, not past the
// last column; nothing when it would cover another tile.
std::optional<TileCells> resizeTarget(const std::vector<PlacedTile>& placed,
                                      const PlacedTile& resized, double dx, double dy,
                                      std::int64_t columns, const DeckGridMetrics& metrics);

// The size shown while resizing: the drag added to the base size, never below one cell.
struct GridSize {
    double width = 0;
    double height = 0;
};
GridSize resizePreview(const TileCells& cells, double dx, double dy,
                       const DeckGridMetrics& metrics);

}  // namespace qm
