/*
 * Checks the pure geometry behind drawing layers as quads, with tables of inputs and expected
 * results and no GPU. It covers fitting a source into a layer or a target, the corner weights of a
 * distorted quad, and rotation in clip space. Clip units are not square on a wide canvas, so the
 * canvas aspect enters the layer size and the rotation.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "render/QuadGeometry.h"
#include "render/QuadUniforms.h"

namespace qm {
namespace {

TEST(QuadGeometryTest, AspectFitLayerSize) {
    struct Case {
        double w, h, sw, sh;
        float aspect;
        double expectedW, expectedH;
    };
    // Sizes are fractions of the canvas. A 1080x1920 source in a 0.5 by 0.5 layer is limited by
    // height: 0.5 * 0.5625 / (16 / 9) = 0.158203125 wide. A source side of zero or less leaves the
    // layer as it is. An aspect of 0 acts as 0.0001, which gives the height 0.3 * 0.0001 =
    // 0.00003.
    const Case cases[] = {
        {0.5, 0.25, 1920, 1080, 16.0f / 9, 0.25, 0.25},
        {0.5, 0.5, 1080, 1920, 16.0f / 9, 0.158203125, 0.5},
        {0.5, 0.4, 0, 1080, 16.0f / 9, 0.5, 0.4},
        {0.5, 0.4, 1920, -1, 16.0f / 9, 0.5, 0.4},
        {0.5, 0, 1920, 1080, 16.0f / 9, 0, 0},
        {1, 1, 1920, 1080, 16.0f / 9, 1, 1},
        {1, 1, 1440, 1080, 16.0f / 9, 0.75, 1},
        {0.3, 0.6, 1000, 1000, 0, 0.3, 0.00003},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " src " << c.sw << "x" << c.sh);
        const auto [w, h] = aspectFitLayerSize(c.w, c.h, c.sw, c.sh, c.aspect);
        EXPECT_NEAR(c.expectedW, w, 1e-6);
        EXPECT_NEAR(c.expectedH, h, 1e-6);
    }
}

TEST(QuadGeometryTest, AspectFitMatrixScalesOneAxis) {
    struct Case {
        double sw, sh, dw, dh;
        float scaleX, scaleY;
    };
    // The axis with room to spare shrinks by the ratio of the two aspects: 0.5625 / (16 / 9) =
    // 0.31640625 for an upright source on a wide target. A zero side in source or target gives no
    // scaling.
    const Case cases[] = {
        {1920, 1080, 1000, 1000, 1, 0.5625f}, {1080, 1920, 1920, 1080, 0.31640625f, 1},
        {1920, 1080, 1920, 1080, 1, 1},       {0, 1080, 1920, 1080, 1, 1},
        {1920, 1080, 1920, 0, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " in " << c.dw << "x" << c.dh);
        const Mat4 m = aspectFitMatrix(c.sw, c.sh, c.dw, c.dh);
        EXPECT_FLOAT_EQ(c.scaleX, m.at(0, 0));
        EXPECT_FLOAT_EQ(c.scaleY, m.at(1, 1));
        EXPECT_FLOAT_EQ(1, m.at(2, 2));
        EXPECT_FLOAT_EQ(1, m.at(3, 3));
        EXPECT_FLOAT_EQ(0, m.at(3, 0));
    }
}

TEST(QuadGeometryTest, QuadCornerWeights) {
    struct Case {
        Float2 p0, p1, p2, p3;
        std::array<float, 4> expected;
    };
    // A weight is 1 plus the corner's distance to the crossing of the diagonals over that of the
    // opposite corner. In the fourth case the crossing lies a third of the way from p0 to p2,
    // giving 1 + 1/2 = 1.5 and 1 + 2 = 3. Quads whose diagonals do not cross inside both fall back
    // to 1.
    const Case cases[] = {
        {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}, {2, 2, 2, 2}},
        {{-0.5f, 0.8f}, {0.9f, 0.6f}, {0.5f, -0.8f}, {-0.9f, -0.6f}, {2, 2, 2, 2}},
        {{-1, 1}, {0, 1}, {1, 1}, {-1, -1}, {1, 1, 1, 1}},
        {{-0.5f, 0.5f}, {1, 1}, {1, -1}, {-0.5f, -0.5f}, {1.5f, 3, 3, 1.5f}},
        {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.p0[0] << "," << c.p0[1] << " " << c.p1[0] << "," << c.p1[1]);
        const auto weights = quadCornerWeights(c.p0, c.p1, c.p2, c.p3);
        for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(c.expected[i], weights[i], 1e-5);
    }
}

TEST(QuadGeometryTest, RotationKeepsPixelShapeAndTurnsCounterClockwise) {
    const float aspect = 16.0f / 9;
    const Mat4 r = Mat4::aspectRotation(static_cast<float>(M_PI / 2), aspect);
    // A point to the right of the centre (clip x) ends above it (clip y up), at the same pixel
    // distance: 0.5 clip units of width are 0.5 · 16/9 clip units of height.
    const auto p = r.apply(0.5f, 0);
    EXPECT_NEAR(0, p[0], 1e-6);
    EXPECT_NEAR(0.5f * aspect, p[1], 1e-6);
}

}  // namespace
}  // namespace qm
