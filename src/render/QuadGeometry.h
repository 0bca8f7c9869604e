#pragma once

#include <array>
#include <utility>

#include "render/Mat4.h"

namespace qm {

// The size of a layer box (canvas units) shrunk so that it shows a source of sw × sh pixels at
// the source's own aspect on a canvas of aspect `canvasAspect`; computed in single precision.
// A source size that is not positive leaves the box unchanged. Layer handles and the switchers'
// fit-to-source use the same rule so that handles and pictures agree.
std::pair<double, double> aspectFitLayerSize(double w, double h, double sw, double sh,
                                             float canvasAspect);

// Letterboxes a source inside a destination: the identity scaled on x or y. Any size that is not
// positive gives the identity.
Mat4 aspectFitMatrix(double sourceWidth, double sourceHeight, double destinationWidth,
                     double destinationHeight);

// Projective weights of the corners top-left, top-right, bottom-right, bottom-left (clip
// positions) for a perspective-correct quadrilateral mapping; (1, 1, 1, 1), the plain affine
// mapping, for degenerate corners.
using Float2 = std::array<float, 2>;
std::array<float, 4> quadCornerWeights(Float2 p0, Float2 p1, Float2 p2, Float2 p3);

}  // namespace qm
