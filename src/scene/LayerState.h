#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/Geometry.h"
#include "base/Uuid.h"
#include "scene/CornerPin.h"
#include "scene/CornerRadii.h"
#include "scene/KeyMode.h"
#include "scene/LayerAnimation.h"
#include "scene/MaskMode.h"
#include "scene/RGBAColor.h"
#include "scene/VideoFilterConfig.h"

namespace qm {

// One layer of a scene: the source it shows and how it is placed, cropped, framed, keyed,
// masked, filtered, grouped and animated. Canvas space runs 0..1 on both axes from the top-left,
// y downward; angles are radians, positive turns counter-clockwise on the canvas.
struct LayerState {
    Uuid id = Uuid::generate();
    std::string sourceID;
    Point center{0.5, 0.5};
    Size size{1, 1};
    float rotation = 0;
    float opacity = 1;              // the compositor skips a layer at or below 0.001
    std::int64_t zOrder = 0;        // higher is drawn later (on top)
    Rect cropRect{{0, 0}, {1, 1}};  // source space
    bool fill = false;  // true: stretch the crop to the box; false: fit it keeping proportions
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
    std::int64_t segmentationQuality = 1;  // 0 fast, 1 balanced, 2 accurate
    float segmentationSmoothing = 0.5f;
    float backgroundBlur = 0;
    std::optional<CornerPin> cornerPin;  // when set, replaces centre, size, rotation and framing
    MaskMode maskMode = MaskMode::none;
    std::vector<MaskPolygon> maskPolygons;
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
