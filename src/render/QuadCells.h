#pragma once

#include <span>
#include <vector>

#include "render/QuadUniforms.h"

namespace qm {

// A rectangle of a quad's model square, in model units.
struct ModelBox {
    float left = -1, bottom = -1, right = 1, top = 1;

    bool contains(float x, float y) const { return x > left && x < right && y > bottom && y < top; }
    Vec4 asVec4() const { return {left, bottom, right, top}; }
};

// Which draw covers which part of a quad: nothing outside `reach`, nor inside a `hidden` box when
// `leaveOutHidden`; the cheap form inside a `cheap` box, the costly form with the edge work
// elsewhere. The hidden boxes cut the square either way, so the cells drawn, and the values
// their fragments get, do not depend on whether the hidden part is left out.
struct CellRule {
    ModelBox reach;
    std::span<const ModelBox> cheap;
    std::span<const ModelBox> hidden;
    bool leaveOutHidden = false;
    // Boxes whose sides only cut.
    std::span<const ModelBox> cuts{};
    // What is cut: the model square, or more of its plane around it.
    ModelBox square{};
    // Further cuts into this many equal parts along x and y, so that parts of the quad can be
    // left out one cell at a time.
    int divisionsX = 1;
    int divisionsY = 1;
};

// Cuts a quad's model square (or the rule's square) along every side of a rule's boxes and sorts
// the cells between them into the costly and the cheap draw, as (left, bottom, right, top)
// rectangles. Neighbouring cells share whole sides with the very same coordinates, so the draws
// tile what they cover without gaps or overlaps; a merged run of cells would put a corner on its
// neighbour's side.
//
// Threads: one drawing thread; the lists are reused from draw to draw.
class QuadCells {
  public:
    void split(const CellRule& rule);
    std::span<const Vec4> costly() const { return costly_; }
    std::span<const Vec4> cheap() const { return cheap_; }
    // Joins `cells` into fewer rectangles that cover the same: each run along a row, then runs of
    // one width stacked on each other. Only for a quad drawn unturned: there every side of a
    // joined cell lies on the very pixel row or column of the sides it replaces, so a neighbour's
    // corner on it opens no gap and covers no pixel twice.
    static void join(std::span<const Vec4> cells, std::vector<Vec4>& joined);
    // Drops the cells of both draws for which `leftOut` holds.
    template <typename Predicate>
    void leaveOut(Predicate leftOut) {
        std::erase_if(costly_, leftOut);
        std::erase_if(cheap_, leftOut);
    }

  private:
    static void linesOf(const CellRule& rule, std::vector<float>& lines, bool vertical);

    std::vector<float> xs_, ys_;
    std::vector<Vec4> costly_, cheap_;
};

}  // namespace qm
