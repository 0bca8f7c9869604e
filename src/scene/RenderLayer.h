#pragma once

#include <string>
#include <vector>

#include "base/Uuid.h"
#include "scene/LayerLook.h"
#include "scene/VideoFilterConfig.h"

namespace qm {

struct LayerState;

// What the compositor draws of one layer in one frame: the layer's render-relevant fields, with
// its animation and the plan's opacity factor already applied.
struct RenderLayer : LayerLook {
    Uuid id;
    std::vector<VideoFilterConfig> videoFilters;
    std::string sourceID;

    RenderLayer() = default;
    // Copies the layer's render fields unchanged: no animation, no opacity factor.
    explicit RenderLayer(const LayerState& layer);

    bool operator==(const RenderLayer&) const = default;
};

}  // namespace qm
