/*
 * Checks the pure arithmetic behind the deck grid, with no widgets or model. Pixel sizes become
 * columns, rows and heights, and drag distances become a target cell or size, or nothing when
 * another tile is in the way. The tables share one set of metrics, a 64 pixel cell with an 8 pixel
 * gap, so one step of the grid is 72 pixels.
 */
#include <gtest/gtest.h>

#include "ui/deck/DeckGridRules.h"

namespace qm {
namespace {

const DeckGridMetrics kDeck{64, 8};

DeckTile sized(std::int64_t w, std::int64_t h) {
    DeckTile tile;
    tile.cellW = w;
    tile.cellH = h;
    return tile;
}

PlacedTile at(std::int64_t x, std::int64_t y, std::int64_t w = 1, std::int64_t h = 1) {
    return {sized(w, h), x, y};
}

TEST(DeckGridRules, ColumnsAndHeights) {
    struct Case {
        int width;
        int columns;
    };
    // A row of n cells needs 72n - 8 pixels, so 568 holds exactly 8 and 800 holds 11 with 16 to
    // spare. Four columns is the floor, also for zero and negative widths.
    for (const Case c : {Case{300, 4}, Case{0, 4}, Case{568, 8}, Case{800, 11}, Case{-50, 4}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(deckColumns(c.width, kDeck), c.columns);
    }
    EXPECT_EQ(deckRows({}, false), 1);
    EXPECT_EQ(deckRows({}, true), 5);
    EXPECT_EQ(deckHeight(1, kDeck), 64);
    EXPECT_EQ(deckHeight(5, kDeck), 5 * 64 + 4 * 8);
    // The taller tile starts in row 2 and is 3 high, so it ends the grid at 5 rows. Edit mode adds
    // 4 free rows below.
    EXPECT_EQ(deckRows({at(0, 2, 2, 3), at(3, 0)}, false), 5);
    EXPECT_EQ(deckRows({at(0, 2, 2, 3), at(3, 0)}, true), 9);
}

TEST(DeckGridRules, AMoveRoundsHalvesAwayFromZeroAndStaysInsideTheGrid) {
    struct Case {
        const char* name;
        PlacedTile moved;
        double dx, dy;
        std::optional<GridCell> expected;
    };
    // Rounding applies to the resulting column, not to the distance: -36 from column 2 gives 1.5,
    // which rounds to 2, whereas rounding -0.5 by itself away from zero would give column 1.
    // Columns are limited to 0 up to 11 - w, while rows have only the upper edge as a limit.
    const std::vector<Case> cases = {
        {"+35 stays in column 2", at(2, 0), 35, 0, GridCell{2, 0}},
        {"+36 goes to column 3", at(2, 0), 36, 0, GridCell{3, 0}},
        {"-36 stays in column 2", at(2, 0), -36, 0, GridCell{2, 0}},
        {"-37 goes to column 1", at(2, 0), -37, 0, GridCell{1, 0}},
        {"past the right edge stops at cols - w", at(2, 0, 2, 1), 2000, 0, GridCell{9, 0}},
        {"past the left and top edges stops at 0", at(2, 2), -500, -500, GridCell{0, 0}},
        {"below the last row is free", at(2, 0), 0, 72 * 6, GridCell{2, 6}},
        {"onto another tile is refused", at(2, 0), 72 * 3, 72 * 2, std::nullopt},
        {"overlapping another tile in part is refused", at(2, 0, 2, 2), 72 * 3, 72 * 1,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The moved tile is in the list too, so it must not count as an obstacle to itself;
        // otherwise the +35 case, which stays in its own cell, would be refused.
        const std::vector<PlacedTile> placed = {c.moved, at(5, 2)};
        EXPECT_EQ(moveTarget(placed, c.moved, c.dx, c.dy, 11, kDeck), c.expected);
    }
}

TEST(DeckGridRules, AResizeKeepsOneCellAtLeastAndNeverPassesTheLimits) {
    struct Case {
        const char* name;
        PlacedTile resized;
        double dx, dy;
        std::optional<TileCells> expected;
    };
    // The new size is rounded first, then held between 1 and 8 cells and inside the right edge: 1
    // + 4 = 5 wide in column 9 of 11 leaves 2. Only then does overlap count, as with 3 cells from
    // column 3, which reach the tile in column 5.
    const std::vector<Case> cases = {
        {"a 1 x 1 dragged up and left stays 1 x 1", at(0, 0), -200, -200, TileCells{1, 1}},
        {"widened to 5 in column cols - 2 saves 2", at(9, 0), 72 * 4, 0, TileCells{2, 1}},
        {"more than 8 high saves 8", at(0, 0), 0, 72 * 12, TileCells{1, 8}},
        {"more than 8 wide saves 8", at(0, 0), 72 * 12, 0, TileCells{8, 1}},
        {"half a pitch rounds up", at(0, 0), 36, 36, TileCells{2, 2}},
        {"onto another tile is refused", at(3, 2), 72 * 2, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<PlacedTile> placed = {c.resized, at(5, 2)};
        EXPECT_EQ(resizeTarget(placed, c.resized, c.dx, c.dy, 11, kDeck), c.expected);
    }
    // The preview works in pixels without snapping, yet stops at one cell: 64 - 100 would be
    // negative, so it shows 64.
    const auto shown = resizePreview({1, 1}, -100, -100, kDeck);
    EXPECT_EQ(shown.width, 64);
    EXPECT_EQ(shown.height, 64);
}

}  // namespace
}  // namespace qm
