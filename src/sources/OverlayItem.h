#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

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

// A stored overlay in the show is the web overlay source "overlay:" + its UUID in upper case.
std::string overlaySourceID(const Uuid& overlayID);
// The overlay a source id names, when it is "overlay:" followed by a UUID; an id whose rest is
// not a UUID names none and goes by its plain source id.
std::optional<Uuid> overlayIDOf(std::string_view sourceID);

void to_json(nlohmann::json& j, const OverlayParam& param);
// Requires the four keys, each a JSON string.
void from_json(const nlohmann::json& j, OverlayParam& param);

}  // namespace qm
