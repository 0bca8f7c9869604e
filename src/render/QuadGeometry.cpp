/*
 * Three independent, stateless calculations that fit pictures into boxes and quadrilaterals, each
 * with a fallback for degenerate input.
 */
#include "render/QuadGeometry.h"

#include <cmath>

namespace qm {

std::pair<double, double> aspectFitLayerSize(double w, double h, double sw, double sh,
                                             float canvasAspect) {
    constexpr float kEpsilon = 0.0001f;
    if (sw <= 0 || sh <= 0) return {w, h};
    const float aspect = canvasAspect <= kEpsilon ? kEpsilon : canvasAspect;
    // The source's aspect in canvas units. A 1920 × 1080 source on a 16:9 canvas gives 1, so a 1 ×
    // 0.5 box (`d` = 2) shrinks to 0.5 × 0.5.
    const float r = (static_cast<float>(sw) / static_cast<float>(sh)) / aspect;
    float width = static_cast<float>(w);
    float height = static_cast<float>(h);
    const float d = width / (height <= kEpsilon ? kEpsilon : height);
    if (d < r) {
        height = width / r;
    } else {
        width = r * height;
    }
    return {width, height};
}

Mat4 aspectFitMatrix(double sourceWidth, double sourceHeight, double destinationWidth,
                     double destinationHeight) {
    if (sourceWidth <= 0 || sourceHeight <= 0 || destinationWidth <= 0 || destinationHeight <= 0) {
        return Mat4::identity();
    }
    const float a = static_cast<float>(sourceWidth) / static_cast<float>(sourceHeight);
    const float b = static_cast<float>(destinationWidth) / static_cast<float>(destinationHeight);
    // The scale never exceeds 1: a 4:3 source in a 16:9 destination gets 0.75 on x.
    return b >= a ? Mat4::scale(a / b, 1) : Mat4::scale(1, b / a);
}

std::array<float, 4> quadCornerWeights(Float2 p0, Float2 p1, Float2 p2, Float2 p3) {
    constexpr std::array<float, 4> kAffine{1, 1, 1, 1};
    const Float2 d1{p2[0] - p0[0], p2[1] - p0[1]};
    const Float2 d2{p3[0] - p1[0], p3[1] - p1[1]};
    const float den = d1[0] * d2[1] - d1[1] * d2[0];
    if (std::fabs(den) <= 1e-6f) return kAffine;
    const Float2 e{p1[0] - p0[0], p1[1] - p0[1]};
    // Solves p0 + s·d1 = p1 + t·d2 for s by crossing both sides with d2.
    const float s = (e[0] * d2[1] - e[1] * d2[0]) / den;
    const Float2 intersection{p0[0] + s * d1[0], p0[1] + s * d1[1]};
    std::array<float, 4> k{};
    const std::array<Float2, 4> corners{p0, p1, p2, p3};
    for (std::size_t i = 0; i < 4; ++i) {
        k[i] = std::hypot(corners[i][0] - intersection[0], corners[i][1] - intersection[1]);
        if (k[i] <= 1e-5f) return kAffine;
    }
    // Corner distances of 1 and 3 on one diagonal give weights 4/3 and 4. A parallelogram gives 2
    // everywhere, which maps like equal weights of 1.
    return {(k[0] + k[2]) / k[2], (k[1] + k[3]) / k[3], (k[2] + k[0]) / k[0], (k[3] + k[1]) / k[1]};
}

}  // namespace qm
