#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "base/Uuid.h"

namespace qm {

// One stored HTML overlay: its identity, the name shown and its page's file in the overlays
// folder. All three keys are required when decoded.
struct OverlayItem {
    Uuid id;
    std::string name;
    std::string fileName;
    bool operator==(const OverlayItem&) const = default;
};

void to_json(nlohmann::json& j, const OverlayItem& item);
void from_json(const nlohmann::json& j, OverlayItem& item);

// One entry of a page's parameter block; every value is text.
struct OverlayParam {
    std::string key;
    std::string label;
    std::string type;
    std::string defaultValue;
    bool operator==(const OverlayParam&) const = default;
};

void to_json(nlohmann::json& j, const OverlayParam& param);
// Requires the four keys, each a JSON string.
void from_json(const nlohmann::json& j, OverlayParam& param);

}  // namespace qm
