#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/Geometry.h"
#include "scene/CornerPin.h"
#include "scene/CornerRadii.h"
#include "scene/KeyMode.h"
#include "scene/MaskMode.h"
#include "scene/RGBAColor.h"

namespace qm {

// How a layer is drawn: placed, cropped, framed, keyed and masked. A stored layer and the
// per-frame layer the compositor draws share these fields and their defaults. Canvas space runs
// 0..1 on both axes from the top-left, y downward; angles are radians, positive turns
// counter-clockwise on the canvas.
struct LayerLook {
    Point center{0.5, 0.5};
    Size size{1, 1};
    float rotation = 0;
    float opacity = 1;              // the compositor skips a layer at or below 0.001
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

    bool operator==(const LayerLook&) const = default;
};

}  // namespace qm
