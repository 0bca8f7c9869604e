#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "base/Uuid.h"

namespace qm {

// A named group of layers; membership lives in the layers' `groupID`. Both keys required.
struct LayerGroup {
    Uuid id = Uuid::generate();
    std::string name = "Group";
    bool operator==(const LayerGroup&) const = default;
};

void to_json(nlohmann::json& j, const LayerGroup& group);
void from_json(const nlohmann::json& j, LayerGroup& group);

}  // namespace qm
