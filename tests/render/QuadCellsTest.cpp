#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "render/QuadCells.h"

namespace qm {
namespace {

int cellsHolding(std::span<const Vec4> cells, float x, float y) {
    return static_cast<int>(std::count_if(cells.begin(), cells.end(), [&](const Vec4& c) {
        return x > c[0] && x < c[2] && y > c[1] && y < c[3];
    }));
}

bool inAny(std::span<const ModelBox> boxes, float x, float y) {
    return std::any_of(boxes.begin(), boxes.end(),
                       [&](const ModelBox& box) { return box.contains(x, y); });
}

// A plus-shaped opaque inside, and the boxes of the layers above that hide part of it.
const std::array<ModelBox, 2> plus = {ModelBox{-0.9f, -0.5f, 0.9f, 0.5f},
                                      ModelBox{-0.6f, -0.8f, 0.6f, 0.8f}};
const std::array<ModelBox, 2> covered = {ModelBox{-0.7f, -0.3f, 0.95f, 0.3f},
                                         ModelBox{-0.2f, -0.95f, 0.1f, 0.6f}};

// Every point of the square is drawn once, by the right form, or not at all; and leaving out the
// hidden part takes cells away without cutting the rest differently.
TEST(QuadCells, CellsCoverTheirRuleOnceAndHiddenBoxesCutTheSameCellsEitherWay) {
    struct Case {
        const char* name;
        ModelBox reach;
        std::span<const ModelBox> cheap;
        std::span<const ModelBox> hidden;
    };
    const Case cases[] = {
        {"whole square", {}, {}, {}},
        {"plus-shaped inside", {}, plus, {}},
        {"reach past the square on two sides", {-0.8f, -1.4f, 1.3f, 0.7f}, plus, {}},
        {"hidden boxes across the plus and the reach", {-0.8f, -1.4f, 1.3f, 0.7f}, plus, covered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuadCells shown, leftOut;
        shown.split({c.reach, c.cheap, c.hidden, false});
        leftOut.split({c.reach, c.cheap, c.hidden, true});
        constexpr int kSteps = 97;  // points off every box side
        for (int i = 0; i < kSteps; ++i) {
            for (int j = 0; j < kSteps; ++j) {
                const float x = -1 + (2 * i + 1) / static_cast<float>(kSteps);
                const float y = -1 + (2 * j + 1) / static_cast<float>(kSteps);
                const bool reached = c.reach.contains(x, y);
                const bool cheap = inAny(c.cheap, x, y);
                const bool hidden = inAny(c.hidden, x, y);
                EXPECT_EQ(reached && cheap ? 1 : 0, cellsHolding(shown.cheap(), x, y));
                EXPECT_EQ(reached && !cheap ? 1 : 0, cellsHolding(shown.costly(), x, y));
                EXPECT_EQ(reached && cheap && !hidden ? 1 : 0, cellsHolding(leftOut.cheap(), x, y));
                EXPECT_EQ(reached && !cheap && !hidden ? 1 : 0,
                          cellsHolding(leftOut.costly(), x, y));
            }
        }
        // Left out or not, the cells drawn are the same rectangles.
        for (auto [all, some] : {std::pair{shown.cheap(), leftOut.cheap()},
                                 std::pair{shown.costly(), leftOut.costly()}}) {
            for (const Vec4& cell : some) {
                EXPECT_NE(all.end(), std::find(all.begin(), all.end(), cell));
            }
        }
    }
}

// Joined cells cover each point exactly as the cells they replace do, in fewer rectangles; the
// plus-shaped inside becomes its three rows.
TEST(QuadCells, JoinedCellsCoverTheSamePointsOnceInFewerRectangles) {
    struct Case {
        const char* name;
        ModelBox reach;
        std::span<const ModelBox> hidden;
        int divisions;
    };
    const Case cases[] = {
        {"plus-shaped inside", {}, {}, 1},
        {"cut into equal parts", {}, {}, 5},
        {"reach past the square, hidden boxes left out", {-0.8f, -1.4f, 1.3f, 0.7f}, covered, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CellRule rule{c.reach, plus, c.hidden, true};
        rule.divisionsX = rule.divisionsY = c.divisions;
        QuadCells cells;
        cells.split(rule);
        for (std::span<const Vec4> drawn : {cells.cheap(), cells.costly()}) {
            std::vector<Vec4> joined;
            QuadCells::join(drawn, joined);
            EXPECT_LT(joined.size(), drawn.size());
            constexpr int kSteps = 97;
            for (int i = 0; i < kSteps; ++i) {
                for (int j = 0; j < kSteps; ++j) {
                    const float x = -1 + (2 * i + 1) / static_cast<float>(kSteps);
                    const float y = -1 + (2 * j + 1) / static_cast<float>(kSteps);
                    EXPECT_EQ(cellsHolding(drawn, x, y), cellsHolding(joined, x, y));
                }
            }
        }
        if (c.divisions == 1) {
            std::vector<Vec4> joined;
            QuadCells::join(cells.cheap(), joined);
            EXPECT_EQ(3u, joined.size());
        }
    }
}

}  // namespace
}  // namespace qm
