/*
 * Turns a deck's saved cells and tile sizes into a layout without overlaps. Two passes share one
 * set of taken cells: tiles with a saved cell claim theirs first, then the rest fill the gaps. A
 * last pass restores the deck's order by tile id, so ids must be distinct within a deck.
 */
#include "control/deck/TilePlacement.h"

#include <algorithm>
#include <set>
#include <utility>

namespace qm {

namespace {

// Holds single grid cells, so tiles of any footprint can be tested against each other. Callers
// test with isFree before take, which does no check itself.
class TakenCells {
  public:
    bool isFree(std::int64_t x, std::int64_t y, const TileCells& cells) const {
        for (std::int64_t dy = 0; dy < cells.height; ++dy)
            for (std::int64_t dx = 0; dx < cells.width; ++dx)
                if (taken_.count(key(x + dx, y + dy))) return false;
        return true;
    }
    void take(std::int64_t x, std::int64_t y, const TileCells& cells) {
        for (std::int64_t dy = 0; dy < cells.height; ++dy)
            for (std::int64_t dx = 0; dx < cells.width; ++dx) taken_.insert(key(x + dx, y + dy));
    }

  private:
    static std::pair<std::int64_t, std::int64_t> key(std::int64_t x, std::int64_t y) {
        return {x, y};
    }
    std::set<std::pair<std::int64_t, std::int64_t>> taken_;
};

}  // namespace

std::vector<PlacedTile> placeTiles(const std::vector<DeckTile>& tiles, std::int64_t columns) {
    // Filled in placement order; the result is put back in the deck's order.
    std::vector<PlacedTile> placed;
    placed.reserve(tiles.size());
    TakenCells taken;
    // A tile wider than the grid keeps to its left edge rather than never fitting.
    auto lastX = [columns](const TileCells& cells) {
        // The last column where the tile still fits: with 8 columns a tile 2 wide gives 6, one 10
        // wide gives 0.
        return std::max<std::int64_t>(0, columns - cells.width);
    };
    for (const auto& tile : tiles) {
        if (!tile.gridX || !tile.gridY) continue;
        const auto cells = tile.cells();
        // Only the row moves on a clash; the column stays. A 2×2 tile saved on top of another 2×2
        // tile at row 0 tries row 1, then lands on row 2.
        const std::int64_t x = std::clamp<std::int64_t>(*tile.gridX, 0, lastX(cells));
        // A hand-edited file may hold any row; the grid's height in points bounds what is shown.
        std::int64_t y = std::clamp<std::int64_t>(*tile.gridY, 0, kMaxSavedRow);
        while (!taken.isFree(x, y, cells)) ++y;
        taken.take(x, y, cells);
        placed.push_back({tile, x, y});
    }
    for (const auto& tile : tiles) {
        if (tile.gridX && tile.gridY) continue;
        const auto cells = tile.cells();
        // A lambda, so that one return leaves both loops. The row loop has no bound because taken
        // cells are finite and some lower row is free.
        [&] {
            for (std::int64_t y = 0;; ++y) {
                for (std::int64_t x = 0; x <= lastX(cells); ++x) {
                    if (!taken.isFree(x, y, cells)) continue;
                    taken.take(x, y, cells);
                    placed.push_back({tile, x, y});
                    return;
                }
            }
        }();
    }
    std::vector<PlacedTile> inDeckOrder;
    inDeckOrder.reserve(placed.size());
    for (const auto& tile : tiles) {
        const auto found = std::find_if(placed.begin(), placed.end(),
                                        [&](const PlacedTile& p) { return p.tile.id == tile.id; });
        // Safe to dereference: the two passes have opposite conditions, so each tile was placed
        // once.
        inDeckOrder.push_back(*found);
    }
    return inDeckOrder;
}

}  // namespace qm
