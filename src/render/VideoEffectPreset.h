#pragma once

#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <vector>

#include "base/Uuid.h"
#include "scene/VideoFilterConfig.h"

namespace qm {

// A look: a named, ready-made filter stack applied to a layer in one step. JSON: "id", "name",
// "symbol", "filters", all required.
struct VideoEffectPreset {
    Uuid id = Uuid::generate();
    std::string name;
    std::string symbol;
    std::vector<VideoFilterConfig> filters;

    // The stack with a new id for every filter, for applying the look to a layer.
    std::vector<VideoFilterConfig> freshFilters() const;

    // The eighteen built-in looks, made on first use (fresh ids every run), never stored.
    static std::span<const VideoEffectPreset> builtIns();

    bool operator==(const VideoEffectPreset&) const = default;
};

void to_json(nlohmann::json& j, const VideoEffectPreset& preset);
void from_json(const nlohmann::json& j, VideoEffectPreset& preset);

}  // namespace qm
