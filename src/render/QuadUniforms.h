#pragma once

#include <array>

#include "render/Mat4.h"

namespace qm {

using Vec4 = std::array<float, 4>;

// The uniform block of every quad draw, laid out as GLSL std140 reads it (224 bytes). Lengths
// (corner radii, border width) are in units of the quad's height; `params.z` is the quad's
// width / height in pixels so the shader can measure them along both axes.
struct QuadUniforms {
    Mat4 transform;                // model square (±1, ±1) → clip space
    Vec4 crop{1, 1, 0, 0};         // (width, height, x, y) of the source to show, top-left origin
    Vec4 params{1, 0, 1, 0};       // (opacity, border width, pixel aspect, flip flags 1 h + 2 v)
    Vec4 cornerRadii{0, 0, 0, 0};  // (top-right, bottom-right, top-left, bottom-left)
    Vec4 borderColor{0, 0, 0, 0};  // straight sRGB colour with alpha
    Vec4 key{0, 0, 0, 0};          // (mode 0 none 1 chroma 2 person, threshold, softness, pinned)
    Vec4 keyColor{0, 0, 0, 0};     // chroma key colour
    Vec4 pinTop{0, 0, 0, 0};       // clip positions of the top-left and top-right corners
    Vec4 pinBottom{0, 0, 0, 0};    // clip positions of the bottom-right and bottom-left corners
    Vec4 pinWeights{1, 1, 1, 1};   // projective weights of the corners, 1 when not pinned
    Vec4 mask{0, 0, 0, 0};         // (polygon mask mode 0 none 1 exclude 2 include, 0, 0, 0)
};
static_assert(sizeof(QuadUniforms) == 224);

// The uniform block of a quad drawn over its own drop shadow in one draw (std140, 240 bytes).
struct ShadowedQuadUniforms {
    QuadUniforms quad;
    Vec4 shadow{0, 0, 0, 0};  // (alpha, radius, offset x, offset y), y downward
};
static_assert(sizeof(ShadowedQuadUniforms) == 240);

// The uniform block of a drop-shadow draw (128 bytes, std140).
struct ShadowUniforms {
    Mat4 transform;                // model square → the layer quad grown by `pad` on every side
    Vec4 color{0, 0, 0, 0};        // (0, 0, 0, layer opacity × shadow opacity)
    Vec4 shape{1, 0, 0, 0};        // (pixel aspect of the layer quad, radius, pad, 0)
    Vec4 offset{0, 0, 0, 0};       // (offset x, −offset y, 0, 0): clip space points up
    Vec4 cornerRadii{0, 0, 0, 0};  // as in QuadUniforms
};
static_assert(sizeof(ShadowUniforms) == 128);

// The uniform block of a stack draw: up to eight plain layers over one quad, blended in one pass
// (std140, 336 bytes).
struct StackUniforms {
    static constexpr int kMaxLayers = 8;
    Mat4 transform;                         // model square → clip space, shared by the layers
    std::array<Vec4, kMaxLayers> crop{};    // each layer's as in QuadUniforms
    std::array<Vec4, kMaxLayers> params{};  // (opacity, 0, 0, flip flags) of each layer
    Vec4 below{0, 0, 0, 0};                 // what the layers are blended over in the shader
};
static_assert(sizeof(StackUniforms) == 336);

}  // namespace qm
