#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "platform/gpu/ShaderProgram.h"
#include "render/QuadCells.h"
#include "render/QuadGeometry.h"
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
    // `opaque`: every pixel the quad's plain inside draws has alpha 1 (an opaque picture at full
    // opacity, unkeyed and unmasked), so that inside is written without reading the target.
    void drawQuad(const QuadUniforms& uniforms, GLuint colour, GLuint matte, GLuint polygonMask,
                  Sampling sampling = Sampling::linear, bool opaque = false);
    // `layer`: the layer drawn next, over this shadow. When every pixel it draws is opaque
    // (`layerOpaque`: an opaque picture at full opacity, unkeyed and unmasked), the part of the
    // shadow that it certainly hides is left out.
    void drawShadow(const ShadowUniforms& uniforms, const QuadUniforms& layer, bool layerOpaque);
    // The layer drawn in the same draw as its shadow, which is blended under it in the shader:
    // the target is read and written once for both. Only for a layer drawn unkeyed, unmasked
    // and unpinned; `layerOpaque` as for `drawShadow`.
    void drawShadowed(const ShadowUniforms& shadow, const QuadUniforms& layer, GLuint colour,
                      Sampling sampling, bool layerOpaque);
    // A convex quadrilateral of the target, corners in pixels, that depth testing hides draws
    // under.
    using Occluder = std::array<Float2, 4>;
    // Draws no colour, only the depth of the plain inside that an opaque layer covers (one pixel
    // short of it), so that depth testing can leave out what lies under it. Adds the two bars it
    // covers to `covered`.
    void drawCover(const QuadUniforms& layer, std::vector<Occluder>& covered);
    // Until the next call, quads and shadows leave out the parts of them that lie wholly inside
    // one of these, where depth testing would let nothing of them through.
    void setOccluders(std::span<const Occluder> occluders);

    // Whether `drawQuad` would draw these uniforms in the plain form (unkeyed, unmasked,
    // unpinned, without edge work), which a stack draw can take instead.
    static bool drawnPlain(const QuadUniforms& uniforms);
    // One layer of a stack: its texture and how it is read.
    struct StackLayer {
        GLuint texture = 0;
        Sampling sampling = Sampling::linear;
    };
    // Draws up to StackUniforms::kMaxLayers plain layers (unturned, unshaped, unkeyed, unmasked,
    // undecorated) over one quad in one pass, bottom first: the target is read and written once
    // for all of them. With `overOpaqueBlack` the quad lies on the canvas's cleared opaque black
    // and nothing else: the layers are blended over it in the shader and written without
    // reading the target.
    void drawStack(StackUniforms uniforms, std::span<const StackLayer> layers,
                   bool overOpaqueBlack);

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
    // The grid's plus-shaped inside as two bars, each shrunk by (insetX, insetY) model units.
    static std::array<ModelBox, 2> plusOf(const Grid& grid, float insetX = 0, float insetY = 0);
    static std::optional<Grid> edgeFreeGrid(const QuadUniforms& uniforms);
    static std::optional<Grid> fullStrengthGrid(const ShadowUniforms& uniforms);
    // Where the shadow is not fully transparent, in its model units.
    static ModelBox shadowReach(const ShadowUniforms& uniforms);
    // What an opaque layer certainly covers, in its model units: its plus-shaped inside, one
    // pixel further in. None when it has no inside.
    static std::optional<std::array<ModelBox, 2>> coveredBy(const QuadUniforms& layer);
    // The same in the model units of the layer's shadow.
    static std::optional<std::array<ModelBox, 2>> hiddenBy(const ShadowUniforms& shadow,
                                                           const QuadUniforms& layer);
    // Draws the rule's costly cells with `costly` and its cheap ones with `cheap`; the uniform
    // block is shared by both.
    // With `cheapOpaque` the cheap cells are written without blending.
    // `divisible`: the cells may be cut further (not for a pinned quad, which is one cell).
    void drawSplit(const ShaderProgram& costly, const ShaderProgram& cheap, CellRule rule,
                   const Mat4& transform, bool divisible, const void* block, std::size_t size,
                   bool cheapOpaque = false);
    // Whether the cell of the model square drawn by `transform` lies wholly inside an occluder.
    bool occluded(const Vec4& cell, const Mat4& transform) const;
    static void drawCells(const ShaderProgram& program, std::span<const Vec4> cells);
    // The cells of a quad drawn by `transform`, joined into fewer when it is unturned: the driver
    // sets up every triangle of every draw on the drawing thread.
    void drawCellsOf(const ShaderProgram& program, std::span<const Vec4> cells,
                     const Mat4& transform);

    GpuContext& context_;
    std::array<std::optional<ShaderProgram>, QuadVariant::kCount> quad_;
    ShaderProgram shadow_;
    ShaderProgram flatShadow_;  // the shadow's full-strength inside
    std::array<std::optional<ShaderProgram>, StackUniforms::kMaxLayers> stack_;  // by layers − 1
    // The forms of a layer over its shadow, by `shadowedIndex`, and their cells.
    static constexpr std::size_t kShadowedForms = 8;
    static std::size_t shadowedIndex(bool layer, bool shaped, int shadow);
    const ShaderProgram& shadowedForm(bool layer, bool shaped, int shadow) const;
    std::array<std::optional<ShaderProgram>, kShadowedForms> shadowed_;
    std::array<std::vector<Vec4>, kShadowedForms> shadowedCells_;
    GLuint uniformBuffer_ = 0;
    GLuint nearestSampler_ = 0;
    QuadCells cells_;
    std::vector<Vec4> joinedCells_;
    std::vector<Occluder> occluders_;
};

}  // namespace qm
