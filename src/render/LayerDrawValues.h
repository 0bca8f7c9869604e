#pragma once

#include "render/QuadUniforms.h"

namespace qm {

struct RenderLayer;

// The numeric values of a render layer that drive GPU work, held to the ranges the operator can
// set (opacity 0…1, corner radii 0…0.5, border width 0…0.12, shadow opacity 0…1, shadow blur
// 0…0.25, shadow offsets −0.15…0.15, background blur 0…1, key threshold 0…1, key softness
// 0…0.5). Values read from a file may be anything; the stored layer keeps them as they are.
struct LayerDrawValues {
    float opacity = 1;
    Vec4 cornerRadii{0, 0, 0, 0};  // (top-right, bottom-right, top-left, bottom-left)
    float borderWidth = 0;
    float shadowOpacity = 0;
    float shadowRadius = 0;
    float shadowOffsetX = 0;
    float shadowOffsetY = 0;
    float backgroundBlur = 0;
    float keyThreshold = 0;
    float keySmoothness = 0;

    static LayerDrawValues of(const RenderLayer& layer);
};

}  // namespace qm
