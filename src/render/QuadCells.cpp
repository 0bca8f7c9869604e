/*
 * Cuts a rectangle into a grid of cells and sorts them into two draw lists. `split` first collects
 * the cut lines of both axes, then tests each cell's centre against the rule's boxes. It emits
 * cells bottom row first and left to right, the order that `join` relies on when it merges
 * neighbours into larger rectangles.
 */
#include "render/QuadCells.h"

#include <algorithm>

namespace qm {

namespace {

bool inAny(std::span<const ModelBox> boxes, float x, float y) {
    return std::any_of(boxes.begin(), boxes.end(),
                       [&](const ModelBox& box) { return box.contains(x, y); });
}

}  // namespace

void QuadCells::linesOf(const CellRule& rule, std::vector<float>& lines, bool vertical) {
    const float low = vertical ? rule.square.left : rule.square.bottom;
    const float high = vertical ? rule.square.right : rule.square.top;
    // The square's own sides go in first and lines on or beyond them are refused, so the sorted
    // list runs from `low` to `high`.
    lines.assign({low, high});
    auto add = [&](const ModelBox& box) {
        const float sides[2] = {vertical ? box.left : box.bottom, vertical ? box.right : box.top};
        for (float line : sides) {
            if (line > low && line < high) lines.push_back(line);
        }
    };
    // A count below 1 is taken as 1. Four divisions of −1..1 add −0.5, 0 and 0.5.
    const int divisions = std::max(vertical ? rule.divisionsX : rule.divisionsY, 1);
    for (int i = 1; i < divisions; ++i)
        lines.push_back(low + (high - low) * static_cast<float>(i) / static_cast<float>(divisions));
    add(rule.reach);
    for (const ModelBox& box : rule.hidden) add(box);
    for (const ModelBox& box : rule.cheap) add(box);
    for (const ModelBox& box : rule.cuts) add(box);
    std::sort(lines.begin(), lines.end());
    // Boxes may share a side, and a repeated line would make a cell of no width.
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
}

void QuadCells::split(const CellRule& rule) {
    linesOf(rule, xs_, true);
    linesOf(rule, ys_, false);
    costly_.clear();
    cheap_.clear();
    for (std::size_t row = 0; row + 1 < ys_.size(); ++row) {
        for (std::size_t column = 0; column + 1 < xs_.size(); ++column) {
            // Every box side is a cut, so a cell lies wholly inside or outside each box: its
            // centre tells which.
            const float x = 0.5f * (xs_[column] + xs_[column + 1]);
            const float y = 0.5f * (ys_[row] + ys_[row + 1]);
            if (!rule.reach.contains(x, y)) continue;
            if (rule.leaveOutHidden && inAny(rule.hidden, x, y)) continue;
            const Vec4 cell{xs_[column], ys_[row], xs_[column + 1], ys_[row + 1]};
            (inAny(rule.cheap, x, y) ? cheap_ : costly_).push_back(cell);
        }
    }
}

void QuadCells::join(std::span<const Vec4> cells, std::vector<Vec4>& joined) {
    joined.clear();
    // Cells come row by row, left to right.
    for (const Vec4& cell : cells) {
        if (!joined.empty()) {
            Vec4& last = joined.back();
            // Exact comparison works because neighbouring cells copy the very same floats from the
            // line lists.
            if (last[1] == cell[1] && last[3] == cell[3] && last[2] == cell[0]) {
                last[2] = cell[2];
                continue;
            }
        }
        joined.push_back(cell);
    }
    // Rows come bottom first: a run extends the one of its width right below it.
    std::size_t kept = 0;
    // `kept` never passes `i`, so the list is compacted in place without overwriting an unread
    // run.
    for (std::size_t i = 0; i < joined.size(); ++i) {
        const Vec4 run = joined[i];
        const auto end = joined.begin() + static_cast<std::ptrdiff_t>(kept);
        const auto below = std::find_if(joined.begin(), end, [&](const Vec4& other) {
            return other[0] == run[0] && other[2] == run[2] && other[3] == run[1];
        });
        if (below != end) {
            (*below)[3] = run[3];
        } else {
            joined[kept++] = run;
        }
    }
    joined.resize(kept);
}

}  // namespace qm
