/*
 * Turns widths, drags and placements into whole cells by way of the pitch, one cell plus one gap.
 * A drag offset is added to the tile's base position or size, rounded to the nearest cell, clamped
 * to the grid and then tested for overlap, so a refused drop comes back as no value. No state is
 * kept between calls.
 */
#include "ui/deck/DeckGridRules.h"

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

// Gaps lie only between cells: with the default metrics 3 cells measure 3 * 64 + 2 * 8 = 208.
double baseExtent(std::int64_t cells, const DeckGridMetrics& metrics) {
    return double(cells) * metrics.unit +
           double(std::max<std::int64_t>(cells - 1, 0)) * metrics.gap;
}

}  // namespace

int deckColumns(int width, const DeckGridMetrics& metrics) {
    // The last column has no gap after it, so one is added before dividing: a width of 352 gives
    // 360 / 72 = 5 columns, 351 gives 4.
    return std::max(4, std::max(0, width + metrics.gap) / metrics.pitch());
}

std::int64_t deckRows(const std::vector<PlacedTile>& placed, bool editing) {
    std::int64_t rows = 0;
    for (const auto& p : placed) rows = std::max(rows, p.y + p.tile.cells().height);
    return std::max<std::int64_t>(rows, 1) + (editing ? 4 : 0);
}

int deckHeight(std::int64_t rows, const DeckGridMetrics& metrics) {
    return int(baseExtent(rows, metrics));
}

bool overlapsOthers(const std::vector<PlacedTile>& placed, const Uuid& tileID, std::int64_t x,
                    std::int64_t y, const TileCells& cells) {
    return std::any_of(placed.begin(), placed.end(), [&](const PlacedTile& other) {
        if (other.tile.id == tileID) return false;
        const auto o = other.tile.cells();
        // The comparisons are strict, so a tile ending at column 2 doesn't meet one starting
        // there.
        return x < other.x + o.width && other.x < x + cells.width && y < other.y + o.height &&
               other.y < y + cells.height;
    });
}

std::optional<GridCell> moveTarget(const std::vector<PlacedTile>& placed, const PlacedTile& moved,
                                   double dx, double dy, std::int64_t columns,
                                   const DeckGridMetrics& metrics) {
    const double pitch = metrics.pitch();
    const auto cells = moved.tile.cells();
    auto x = std::int64_t(std::round((double(moved.x) * pitch + dx) / pitch));
    auto y = std::int64_t(std::round((double(moved.y) * pitch + dy) / pitch));
    // The lower bound comes last, so a tile wider than the grid lands in column 0.
    x = std::max<std::int64_t>(std::min(x, columns - cells.width), 0);
    y = std::max<std::int64_t>(y, 0);
    if (overlapsOthers(placed, moved.tile.id, x, y, cells)) return std::nullopt;
    return GridCell{x, y};
}

std::optional<TileCells> resizeTarget(const std::vector<PlacedTile>& placed,
                                      const PlacedTile& resized, double dx, double dy,
                                      std::int64_t columns, const DeckGridMetrics& metrics) {
    const double pitch = metrics.pitch();
    const auto cells = resized.tile.cells();
    // With one more gap, n cells measure n pitches: 2 cells dragged by 40 give (136 + 40 + 8) / 72
    // = 2.56, so 3.
    auto w =
        std::int64_t(std::round((baseExtent(cells.width, metrics) + dx + metrics.gap) / pitch));
    auto h =
        std::int64_t(std::round((baseExtent(cells.height, metrics) + dy + metrics.gap) / pitch));
    w = std::min<std::int64_t>(std::min(std::max<std::int64_t>(w, 1), columns - resized.x), 8);
    h = std::min<std::int64_t>(std::max<std::int64_t>(h, 1), 8);
    const TileCells result{w, h};
    // The column limit can bring w below 1 when the tile starts at or past the last column.
    if (w < 1 || overlapsOthers(placed, resized.tile.id, resized.x, resized.y, result))
        return std::nullopt;
    return result;
}

GridSize resizePreview(const TileCells& cells, double dx, double dy,
                       const DeckGridMetrics& metrics) {
    const double width = baseExtent(cells.width, metrics);
    const double height = baseExtent(cells.height, metrics);
    // Limits the drag, not the sum: 136 wide dragged by -100 is held at -72, leaving 64.
    return {width + std::max(dx, metrics.unit - width),
            height + std::max(dy, metrics.unit - height)};
}

}  // namespace qm
