#pragma once

#include <array>
#include <optional>
#include <span>

#include "platform/gpu/ShaderProgram.h"
#include "render/QuadShaderSources.h"
#include "render/QuadUniforms.h"

namespace qm {

class GpuContext;

// The two programs every picture is drawn with: "quad_vertex/quad_fragment" draws one textured,
// keyed, masked, rounded and bordered quad; "decoration_vertex/shadow_fragment" a soft drop
// shadow behind one. The quad program comes in forms that leave out unused work (keying,
// shaping, masking, pinning); `drawQuad` picks the form from the uniforms. Both blend premultiplied
// colour over the target (ONE, ONE_MINUS_SRC_ALPHA) and generate their six vertices from the vertex
// index, without vertex buffers.
//
// Threads: built and used on one drawing thread, into the framebuffer the caller has bound.
class QuadRenderer {
  public:
    // Builds every form of both programs; fatal when one cannot be built: nothing could be drawn.
    explicit QuadRenderer(GpuContext& context);
    ~QuadRenderer();
    QuadRenderer(const QuadRenderer&) = delete;
    QuadRenderer& operator=(const QuadRenderer&) = delete;

    // How the colour texture is read: nearest gives the very texels of a picture drawn unturned
    // at exactly its own size (where linear sampling could only blur it by rounding).
    enum class Sampling { linear, nearest };

    // Textures: colour (sampled in true channel order), the person matte (.r, 1 = person) and the
    // polygon mask (.r, 1 inside); pass the colour texture for the ones not in use.
    void drawQuad(const QuadUniforms& uniforms, GLuint colour, GLuint matte, GLuint polygonMask,
                  Sampling sampling = Sampling::linear);
    // `opaqueLayer`: the layer drawn next, over this shadow, when every pixel it draws is opaque
    // (an opaque picture at full opacity, unkeyed and unmasked); the part of the shadow that it
    // certainly hides is then left out.
    void drawShadow(const ShadowUniforms& uniforms, const QuadUniforms* opaqueLayer = nullptr);

  private:
    // Edge work reaches this far inside a shape's outline, in pixels: the antialiasing ramp is at
    // most one pixel wide (a distance function's gradient is 1), and one more pixel keeps it clear.
    static constexpr float kEdgeMarginPixels = 2;

    void prepareDraw(const ShaderProgram& program, const void* block, std::size_t size);
    static QuadVariant variantFor(const QuadUniforms& uniforms);
    // The four inner lines on each axis (left to right, bottom to top, in model units) of a 5×5
    // grid over the model square. Its outer ring and corner cells hold all of a shape's edge
    // work; in the plus-shaped rest every fragment is fully covered, clear of border and corners
    // (for a shadow: at full strength), so the cheaper form draws it the same.
    struct Grid {
        Vec4 x;
        Vec4 y;
    };
    // The grid around a box of the given half size and centre (units of the quad height, y
    // downward) in a square of `squareHalf` of those units: edge work reaches `edgeInset` inside
    // the box's sides and `cornerInset` inside its corners. None when the box is too small.
    static std::optional<Grid> gridAround(float centreX, float centreY, float halfWidth,
                                          float halfHeight, float edgeInset, float cornerInset,
                                          float squareHalfWidth, float squareHalfHeight);
    static Vec4 middleCell(const Grid& grid);  // (left, bottom, right, top)
    static std::optional<Grid> edgeFreeGrid(const QuadUniforms& uniforms);
    static std::optional<Grid> fullStrengthGrid(const ShadowUniforms& uniforms);
    // The part of the shadow's full-strength `middle` cell that an opaque `layer` over it
    // hides, in the shadow's model units, or none.
    static std::optional<Vec4> hiddenPart(const ShadowUniforms& shadow, const Vec4& middle,
                                          const QuadUniforms& layer);
    // Draws the whole square with `edges`, or the grid's edge cells with `edges` and the rest
    // with the cheaper `inside` (the middle cell without `hole` when there is one); the uniform
    // block is shared by both.
    void drawSplit(const ShaderProgram& edges, const ShaderProgram& inside,
                   const std::optional<Grid>& grid, const void* block, std::size_t size,
                   const std::optional<Vec4>& hole = std::nullopt);
    static void drawCells(const ShaderProgram& program, const Grid& grid,
                          std::span<const int> cells);

    GpuContext& context_;
    std::array<std::optional<ShaderProgram>, QuadVariant::kCount> quad_;
    ShaderProgram shadow_;
    ShaderProgram flatShadow_;  // the shadow's full-strength inside
    GLuint uniformBuffer_ = 0;
    GLuint nearestSampler_ = 0;
};

}  // namespace qm
