#pragma once

#include <QPointF>
#include <vector>

#include "sources/Text3DOutline.h"

namespace qm {

// Triangles (three points each) covering the region the contours enclose under the non-zero
// winding rule, holes left open.
std::vector<QPointF> triangulate(const std::vector<Contour>& contours);

}  // namespace qm
