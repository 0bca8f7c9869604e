/*
 * Reads the numeric fields of a render layer and returns a copy of them with each one forced into
 * its allowed range, leaving the layer itself unchanged.
 */
#include "render/LayerDrawValues.h"

#include <algorithm>
#include <cmath>

#include "scene/RenderLayer.h"

namespace qm {

namespace {
// Not-a-number takes the low end.
float held(double value, float low, float high) {
    // A NaN compares false with both bounds, so the clamp below would hand it on unchanged; it has
    // to be caught first. Infinities need no such test and end at the nearer bound.
    if (std::isnan(value)) return low;
    return std::clamp(static_cast<float>(value), low, high);
}
}  // namespace

LayerDrawValues LayerDrawValues::of(const RenderLayer& layer) {
    LayerDrawValues values;
    values.opacity = held(layer.opacity, 0, 1);
    const auto& c = layer.corners;
    values.cornerRadii = {held(c.topRight, 0, 0.5f), held(c.bottomRight, 0, 0.5f),
                          held(c.topLeft, 0, 0.5f), held(c.bottomLeft, 0, 0.5f)};
    values.borderWidth = held(layer.borderWidth, 0, 0.12f);
    values.shadowOpacity = held(layer.shadowOpacity, 0, 1);
    values.shadowRadius = held(layer.shadowRadius, 0, 0.25f);
    values.shadowOffsetX = held(layer.shadowOffset.width, -0.15f, 0.15f);
    values.shadowOffsetY = held(layer.shadowOffset.height, -0.15f, 0.15f);
    values.backgroundBlur = held(layer.backgroundBlur, 0, 1);
    values.keyThreshold = held(layer.keyThreshold, 0, 1);
    values.keySmoothness = held(layer.keySmoothness, 0, 0.5f);
    return values;
}

}  // namespace qm
