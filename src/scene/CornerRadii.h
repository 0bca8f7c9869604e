#pragma once

#include <nlohmann/json_fwd.hpp>

namespace qm {

// Rounding radius of each corner of a layer's box; 0 is a square corner. All four keys required.
struct CornerRadii {
    float topLeft = 0;
    float topRight = 0;
    float bottomLeft = 0;
    float bottomRight = 0;

    static CornerRadii uniform(float radius) { return {radius, radius, radius, radius}; }
    bool operator==(const CornerRadii&) const = default;
};

bool isFinite(const CornerRadii& c);

void to_json(nlohmann::json& j, const CornerRadii& c);
void from_json(const nlohmann::json& j, CornerRadii& c);

}  // namespace qm
