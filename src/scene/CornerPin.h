#pragma once

#include <nlohmann/json_fwd.hpp>

#include "base/Geometry.h"

namespace qm {

// Canvas points at which the four corners of a layer's cropped image are drawn. JSON: an object
// with the four corner keys, each a point array; all four required.
struct CornerPin {
    Point topLeft;
    Point topRight;
    Point bottomLeft;
    Point bottomRight;
    bool operator==(const CornerPin&) const = default;
};

bool isFinite(const CornerPin& c);

void to_json(nlohmann::json& j, const CornerPin& c);
void from_json(const nlohmann::json& j, CornerPin& c);

}  // namespace qm
