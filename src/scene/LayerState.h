#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/Uuid.h"
#include "scene/LayerAnimation.h"
#include "scene/LayerLook.h"
#include "scene/VideoFilterConfig.h"

namespace qm {

// One layer of a scene: the source it shows, how it is drawn (`LayerLook`), its stacking, lock,
// group and visibility, its animation and its video filters.
struct LayerState : LayerLook {
    Uuid id = Uuid::generate();
    std::string sourceID;
    std::int64_t zOrder = 0;  // higher is drawn later (on top)
    bool locked = false;
    std::optional<Uuid> groupID;
    bool hidden = false;
    LayerAnimation animation;
    std::vector<VideoFilterConfig> videoFilters;

    LayerState() = default;
    explicit LayerState(std::string sourceID) : sourceID(std::move(sourceID)) {}

    bool operator==(const LayerState&) const = default;
};

// True when every number in the layer can be stored.
bool isFinite(const LayerState& layer);

// Missing or null keys take their defaults; a present malformed value throws JsonDecodeError.
// Encoding writes non-finite numbers as their defaults (logged) so the file stays writable.
void to_json(nlohmann::json& j, const LayerState& layer);
void from_json(const nlohmann::json& j, LayerState& layer);

}  // namespace qm
