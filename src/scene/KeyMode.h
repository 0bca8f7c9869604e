#pragma once

#include <nlohmann/json_fwd.hpp>

namespace qm {

// Background removal of a layer; stored as its integer raw value.
enum class KeyMode : int {
    none = 0,
    chroma = 1,              // removes keyColor using keyThreshold and keySmoothness
    personSegmentation = 2,  // keeps the people in the picture
};

void to_json(nlohmann::json& j, KeyMode mode);
void from_json(const nlohmann::json& j, KeyMode& mode);

}  // namespace qm
