#pragma once

#include <string>

namespace qm {

// What one compiled form of the quad program handles. Each form leaves out the work its draws do
// not need, which on a software rasteriser is most of the cost of a plain layer.
struct QuadVariant {
    int keyMode = 0;      // 0 none, 1 chroma, 2 person matte
    bool shaped = false;  // antialiased edges, rounded corners, border
    bool masked = false;  // polygon mask
    bool pinned = false;  // corners from pinTop/pinBottom with projective weights
    // The layer's drop shadow under it in the same draw (0 none, 1 at full strength, 2 soft),
    // the uniforms then ShadowedQuadUniforms; `layer` false draws the shadow alone.
    int shadow = 0;
    bool layer = true;

    static constexpr int kCount = 3 * 2 * 2 * 2;
    int index() const { return ((keyMode * 2 + shaped) * 2 + masked) * 2 + pinned; }
};

// GLSL 330 sources of the quad and shadow programs, written to the contract of QuadUniforms and
// ShadowUniforms. Every program draws into textures whose row 0 is the top of the picture, so
// the vertex functions flip clip y on output.
struct QuadShaderSources {
    // Rectangles of the model square one draw can take (`cells` in the vertex functions).
    static constexpr int kMaxCells = 128;

    static std::string quadVertex(const QuadVariant& variant);
    static std::string quadFragment(const QuadVariant& variant);
    static std::string decorationVertex();
    // `flat`: the shadow's full-strength inside only, one colour without the distance function.
    static std::string shadowFragment(bool flat);
    // Up to StackUniforms::kMaxLayers plain layers over one quad ("layer0" bottom), blended over
    // `below` in the shader and written premultiplied.
    static std::string stackVertex(int layers);
    static std::string stackFragment(int layers);

  private:
    static std::string cellsDefine();
    static std::string defines(const QuadVariant& variant);
};

}  // namespace qm
