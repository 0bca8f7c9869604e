#pragma once

#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "base/Geometry.h"

namespace qm {

// How a layer's mask polygons apply; stored as its integer raw value.
enum class MaskMode : int {
    none = 0,     // polygons are not applied
    exclude = 1,  // the polygons' area is cut out of the layer
    include = 2,  // everything outside the polygons is cut away
};

// One closed polygon in normalised coordinates (0 to 1, origin top-left, y downward). A polygon
// of fewer than three points is ignored when the mask is drawn.
using MaskPolygon = std::vector<Point>;

void to_json(nlohmann::json& j, MaskMode mode);
void from_json(const nlohmann::json& j, MaskMode& mode);

}  // namespace qm
