/*
 * Checks where placeTiles() puts the tiles of a deck on a grid with a given number of columns.
 * Tiles with both coordinates are placed first and the rest fill the first gaps that fit, yet the
 * results come back in deck order, so each case compares a plain list of corners.
 */
#include <gtest/gtest.h>

#include <limits>

#include "control/deck/TilePlacement.h"

namespace qm {
namespace {

// An empty coordinate leaves the place open; a tile without a given size covers two by two cells.
DeckTile tileAt(std::optional<std::int64_t> x, std::optional<std::int64_t> y, std::int64_t w = 2,
                std::int64_t h = 2) {
    DeckTile tile;
    tile.gridX = x;
    tile.gridY = y;
    tile.cellW = w;
    tile.cellH = h;
    return tile;
}

struct Spot {
    std::int64_t x, y;
    bool operator==(const Spot&) const = default;
};

std::vector<Spot> spots(const std::vector<PlacedTile>& placed) {
    std::vector<Spot> out;
    for (const auto& p : placed) out.push_back({p.x, p.y});
    return out;
}

TEST(TilePlacement, PositionedTilesFirstThenTheOthersInTheFirstFreePlace) {
    struct Case {
        const char* name;
        std::vector<DeckTile> tiles;
        std::int64_t columns;
        std::vector<Spot> expected;
    };
    // A column is clamped so that the tile fits: width 2 at column 7 of 6 moves to 6 - 2 = 4. In
    // the collision case both tiles cover cell (1, 1), so the later one drops to row 2. In the
    // last case both rows become kMaxSavedRow, and moving down may then pass that limit.
    const std::vector<Case> cases = {
        {"free tiles fill rows left to right",
         {tileAt({}, {}), tileAt({}, {}), tileAt({}, {})},
         4,
         {{0, 0}, {2, 0}, {0, 2}}},
        {"a positioned tile is kept and the result keeps the deck's order",
         {tileAt({}, {}), tileAt(0, 0)},
         4,
         {{2, 0}, {0, 0}}},
        {"a positioned tile beyond the columns moves in", {tileAt(7, 1)}, 6, {{4, 1}}},
        {"negative cells are clamped", {tileAt(-3, -2)}, 6, {{0, 0}}},
        {"a collision moves the later tile down",
         {tileAt(0, 0), tileAt(1, 1)},
         6,
         {{0, 0}, {1, 2}}},
        {"a free tile skips the gap it does not fit",
         {tileAt(1, 0, 1, 1), tileAt({}, {}, 2, 1)},
         3,
         {{1, 0}, {0, 1}}},
        {"a tile wider than the grid keeps to the left edge", {tileAt({}, {}, 8, 1)}, 6, {{0, 0}}},
        {"a tile with only gridX is placed with the free tiles",
         {tileAt(3, {}, 1, 1), tileAt(0, 0, 1, 1)},
         4,
         {{1, 0}, {0, 0}}},
        {"a row past the keyable range is read as the last saved row",
         {tileAt(0, std::numeric_limits<std::int64_t>::max(), 1, 1), tileAt(0, 1ll << 52, 1, 1)},
         4,
         {{0, kMaxSavedRow}, {0, kMaxSavedRow + 1}}},

    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(spots(placeTiles(c.tiles, c.columns)), c.expected);
    }
}

}  // namespace
}  // namespace qm
