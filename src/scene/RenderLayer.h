#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Geometry.h"
#include "base/Uuid.h"
#include "scene/CornerPin.h"
#include "scene/CornerRadii.h"
#include "scene/KeyMode.h"
#include "scene/MaskMode.h"
#include "scene/RGBAColor.h"
#include "scene/VideoFilterConfig.h"

namespace qm {

struct LayerState;

// What the compositor draws of one layer in one frame: the layer's render-relevant fields, with
// its animation and the plan's opacity factor already applied.
struct RenderLayer {
    Uuid id;
    std::vector<VideoFilterConfig> videoFilters;
    std::string sourceID;
    Point center{0.5, 0.5};
    Size size{1, 1};
    float rotation = 0;
    float opacity = 1;
    Rect cropRect{{0, 0}, {1, 1}};
    bool fill = false;
    CornerRadii corners;
    RGBAColor borderColor{1, 1, 1, 1};
    float borderWidth = 0;
    float shadowOpacity = 0;
    float shadowRadius = 0.06f;
    Size shadowOffset{0.02, 0.03};
    bool flipHorizontal = false;
    bool flipVertical = false;
    KeyMode keyMode = KeyMode::none;
    RGBAColor keyColor{0, 1, 0, 1};
    float keyThreshold = 0.35f;
    float keySmoothness = 0.1f;
    std::int64_t segmentationQuality = 1;
    float segmentationSmoothing = 0.5f;
    float backgroundBlur = 0;
    std::optional<CornerPin> cornerPin;
    MaskMode maskMode = MaskMode::none;
    std::vector<MaskPolygon> maskPolygons;

    RenderLayer() = default;
    // Copies the layer's render fields unchanged: no animation, no opacity factor.
    explicit RenderLayer(const LayerState& layer);

    bool operator==(const RenderLayer&) const = default;
};

}  // namespace qm
