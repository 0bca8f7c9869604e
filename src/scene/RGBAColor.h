#pragma once

#include <nlohmann/json_fwd.hpp>

namespace qm {

// An sRGB colour with alpha, each component 0 to 1. JSON: {"r", "g", "b", "a"}, all required.
struct RGBAColor {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 1;
    bool operator==(const RGBAColor&) const = default;
};

bool isFinite(const RGBAColor& c);

void to_json(nlohmann::json& j, const RGBAColor& c);
void from_json(const nlohmann::json& j, RGBAColor& c);

}  // namespace qm
