/*
 * Draws quads, their shadows and stacks of layers with OpenGL, spending the costly edge shaders
 * only near edges, corners and blurs. A draw derives boxes from its uniforms, has `cells_` cut the
 * model square along them, drops the cells hidden by the current occluders, uploads one uniform
 * block and then draws the cells form by form. Sizes in pixels come from the current GL viewport,
 * so it must be set before a draw. The cell lists and the uniform buffer are shared by the draws
 * and overwritten by each, so draws cannot be nested.
 */
#include "render/QuadRenderer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "platform/gpu/GpuContext.h"
#include "render/QuadShaderSources.h"

namespace qm {

namespace {

constexpr GLuint kUniformBinding = 0;

// Parts of a quad that may lie under an opaque layer are cut about this many pixels apart, so
// that the hidden ones can be left out.
constexpr float kOccludedCellPixels = 512;
// The cap is reached above 31 × 512 = 15872 pixels; from there on the parts grow instead of their
// number.
constexpr int kMaxDivisions = 32;
// How far inside an occluder a cell must lie: rasterising either may round by a fraction.
constexpr float kOccluderMarginPixels = 0.5f;

// Only the size is read, not the viewport's origin, so the pixel positions worked out from it
// count from the viewport's own lower left corner.
Float2 viewportSize() {
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    return {static_cast<float>(viewport[2]), static_cast<float>(viewport[3])};
}

// Length in pixels of the model square's height (model y from −1 to 1) drawn by `transform`.
float modelHeightPixels(const Mat4& transform) {
    // Column 1 holds what model y adds to clip x and y, so the length is right for a turned quad
    // too. Clip space spans 2, hence the half sizes: an identity transform in a viewport 1080
    // pixels high gives 2 × 540 = 1080.
    const Float2 size = viewportSize();
    return 2 * std::hypot(transform.at(1, 0) * 0.5f * size[0], transform.at(1, 1) * 0.5f * size[1]);
}

// A model point drawn by `transform`, in pixels of a target of `size`.
Float2 pixelOf(const Mat4& transform, const Float2& size, float x, float y) {
    // Clip −1..1 becomes 0..size with y upward: clip (0, 0) in a 1920 × 1080 target is pixel (960,
    // 540).
    const auto clip = transform.apply(x, y);
    return {(clip[0] * 0.5f + 0.5f) * size[0], (clip[1] * 0.5f + 0.5f) * size[1]};
}

// Into how many parts to cut a length of `units` model units along the column's axis.
int divisionsAlong(const Mat4& transform, const Float2& size, int column, float units = 2) {
    const float pixels = units * std::hypot(transform.at(column, 0) * 0.5f * size[0],
                                            transform.at(column, 1) * 0.5f * size[1]);
    // Written as a negation so that a NaN length also gives one part. A length of 1920 pixels
    // gives ceil(3.75) = 4 parts of 480 pixels.
    if (!(pixels > kOccludedCellPixels)) return 1;
    return std::min(static_cast<int>(std::ceil(pixels / kOccludedCellPixels)), kMaxDivisions);
}

// Whether `transform` draws the model square's sides along pixel rows and columns.
bool unturned(const Mat4& transform) { return transform.at(1, 0) == 0 && transform.at(0, 1) == 0; }

float cross(const Float2& a, const Float2& b) { return a[0] * b[1] - a[1] * b[0]; }
Float2 minus(const Float2& a, const Float2& b) { return {a[0] - b[0], a[1] - b[1]}; }

// Whether `point` lies at least the margin inside the convex quadrilateral, of either winding.
bool deepInside(const QuadRenderer::Occluder& quad, const Float2& point) {
    // The turn at the first three corners gives the winding; multiplying by its sign makes the
    // inside the positive side of each edge.
    const float winding =
        cross(minus(quad[1], quad[0]), minus(quad[2], quad[0])) < 0 ? -1.0f : 1.0f;
    for (std::size_t k = 0; k < 4; ++k) {
        const Float2 edge = minus(quad[(k + 1) % 4], quad[k]);
        const float length = std::hypot(edge[0], edge[1]);
        // The cross product is the distance from the edge times the edge's length, so the margin
        // is scaled by the length instead of dividing. The negated test makes a NaN count as
        // outside, which keeps the cell drawn.
        if (!(winding * cross(edge, minus(point, quad[k])) >= kOccluderMarginPixels * length))
            return false;
    }
    return true;
}

// Radii are in units of the quad height. One that is too large counts as half the shorter side, as
// in a pill shape. The half sizes must not be negative, because `std::clamp` needs ordered bounds.
float largestRadius(const Vec4& radii, float halfWidth, float halfHeight) {
    const float largest = std::max({radii[0], radii[1], radii[2], radii[3]});
    return std::clamp(largest, 0.0f, std::min(halfWidth, halfHeight));
}

// The model-unit box of a box of the given half size centred at `centre` (all in units of the
// quad height, y downward) in a model square that spans `squareHalf` of those units.
ModelBox modelBox(float centreX, float centreY, float halfWidth, float halfHeight,
                  float squareHalfWidth, float squareHalfHeight) {
    // Model y points up while the input's y points down, hence the minus sign.
    const float x = centreX / squareHalfWidth, y = -centreY / squareHalfHeight;
    const float w = halfWidth / squareHalfWidth, h = halfHeight / squareHalfHeight;
    return {x - w, y - h, x + w, y + h};
}

// The same box, or none when it is empty or touches the square's outline.
std::optional<ModelBox> boxInside(float centreX, float centreY, float halfWidth, float halfHeight,
                                  float squareHalfWidth, float squareHalfHeight) {
    if (halfWidth <= 0 || halfHeight <= 0) return std::nullopt;
    const ModelBox box =
        modelBox(centreX, centreY, halfWidth, halfHeight, squareHalfWidth, squareHalfHeight);
    if (box.left <= -1 || box.bottom <= -1 || box.right >= 1 || box.top >= 1) return std::nullopt;
    return box;
}

// A shadow's layer height in pixels, and the half sizes of the layer and of the shadow's model
// square in units of that height.
struct ShadowScale {
    float heightPixels, halfWidth, halfHeight, squareHalfWidth, squareHalfHeight;
};

// The shadow's square is the layer plus `pad` on every side, so it is 1 + 2 · pad layer heights
// high. With a pad of 0.25, a square drawn 600 pixels high belongs to a layer of 400 pixels.
ShadowScale shadowScale(const ShadowUniforms& s) {
    const float aspect = s.shape[0], pad = s.shape[2];
    return {modelHeightPixels(s.transform) / (1 + 2 * pad), 0.5f * aspect, 0.5f,
            0.5f * aspect + pad, 0.5f + pad};
}

// One form of the layer program, its uniforms and textures bound.
ShaderProgram quadProgram(const QuadVariant& variant) {
    auto program =
        ShaderProgram::buildOrDie("quad_vertex", QuadShaderSources::quadVertex(variant),
                                  "quad_fragment", QuadShaderSources::quadFragment(variant));
    program.bindUniformBlock("QuadUniforms", kUniformBinding);
    // The units match the order of the `textures` array in `drawQuad`.
    program.bindSampler("colourTexture", 0);
    program.bindSampler("matteTexture", 1);
    program.bindSampler("polygonMask", 2);
    return program;
}

}  // namespace

// The comma expression makes the context current while `context_` is initialised, because the
// shadow programs are compiled in the initialisers after it. This holds only while `context_` is
// declared ahead of the programs in the class.
QuadRenderer::QuadRenderer(GpuContext& context)
    : context_((context.makeCurrent(), context)),
      shadow_(ShaderProgram::buildOrDie("decoration_vertex", QuadShaderSources::decorationVertex(),
                                        "shadow_fragment",
                                        QuadShaderSources::shadowFragment(false))),
      flatShadow_(
          ShaderProgram::buildOrDie("decoration_vertex", QuadShaderSources::decorationVertex(),
                                    "shadow_fragment", QuadShaderSources::shadowFragment(true))) {
    // Fills the slot of every key, shape, mask and pin combination, 3 × 2 × 2 × 2 = 24 programs.
    // The draws dereference a slot without checking it, so a new variant field must be added to
    // these loops as well.
    for (int key = 0; key < 3; ++key) {
        for (bool shaped : {false, true}) {
            for (bool masked : {false, true}) {
                for (bool pinned : {false, true}) {
                    const QuadVariant variant{key, shaped, masked, pinned};
                    quad_[static_cast<std::size_t>(variant.index())] = quadProgram(variant);
                }
            }
        }
    }
    // The program for n layers sits in slot n − 1, and its sampler `layer0` reads unit 0, `layer1`
    // unit 1 and so on, as `drawStack` binds them.
    for (int layers = 1; layers <= StackUniforms::kMaxLayers; ++layers) {
        auto& program = stack_[static_cast<std::size_t>(layers - 1)];
        program =
            ShaderProgram::buildOrDie("stack_vertex", QuadShaderSources::stackVertex(layers),
                                      "stack_fragment", QuadShaderSources::stackFragment(layers));
        program->bindUniformBlock("StackUniforms", kUniformBinding);
        for (int unit = 0; unit < layers; ++unit)
            program->bindSampler(("layer" + std::to_string(unit)).c_str(), unit);
    }
    for (bool layer : {false, true}) {
        for (bool shaped : {false, true}) {
            for (int shadow = 1; shadow <= 2; ++shadow) {
                // Outside the layer there is no layer edge to shape, so six programs remain: four
                // with the layer and two of the shadow alone. Cells without a shadow use the
                // ordinary quad programs instead.
                if (!layer && shaped) continue;
                QuadVariant variant;
                variant.shaped = shaped;
                variant.shadow = shadow;
                variant.layer = layer;
                shadowed_[shadowedIndex(layer, shaped, shadow)] = quadProgram(variant);
            }
        }
    }
    shadow_.bindUniformBlock("ShadowUniforms", kUniformBinding);
    flatShadow_.bindUniformBlock("ShadowUniforms", kUniformBinding);
    glGenBuffers(1, &uniformBuffer_);
    // A sampler bound to a unit overrides the filter and wrap settings of whatever texture is
    // there. Each draw that binds this one must therefore unbind it at its end, or later draws
    // would sample with nearest filtering too.
    glGenSamplers(1, &nearestSampler_);
    for (GLenum filter : {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER}) {
        glSamplerParameteri(nearestSampler_, filter, GL_NEAREST);
    }
    for (GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T}) {
        glSamplerParameteri(nearestSampler_, wrap, GL_CLAMP_TO_EDGE);
    }
}

// The lambda holds copies of the two GL names and not `this`, so it can still run once the
// renderer is gone.
QuadRenderer::~QuadRenderer() {
    const GLuint buffer = uniformBuffer_;
    const GLuint sampler = nearestSampler_;
    context_.deleteLater([buffer, sampler] {
        glDeleteBuffers(1, &buffer);
        glDeleteSamplers(1, &sampler);
    });
}

// Sets up everything a draw needs apart from textures, samplers and the cells. The block is copied
// byte for byte, so the C++ struct must have the layout of the shader's uniform block. Blending is
// left on; a caller that wants it off must switch it off after this call and on again after
// drawing.
void QuadRenderer::prepareDraw(const ShaderProgram& program, const void* block, std::size_t size) {
    program.use();
    glBindBuffer(GL_UNIFORM_BUFFER, uniformBuffer_);
    // A fresh store per draw, so no draw waits for the previous one to finish reading.
    glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(size), block, GL_STREAM_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, kUniformBinding, uniformBuffer_);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Colours are premultiplied: half-transparent white must arrive as (0.5, 0.5, 0.5, 0.5).
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(context_.threadVertexArray());
}

QuadVariant QuadRenderer::variantFor(const QuadUniforms& u) {
    QuadVariant variant;
    // Adding 0.5 rounds to the nearest mode, and the clamp keeps the program index within the
    // three modes that were built.
    variant.keyMode = std::clamp(static_cast<int>(u.key[0] + 0.5f), 0, 2);
    variant.pinned = u.key[3] > 0.5f;
    variant.masked = u.mask[0] > 0.5f;
    const bool rounded = u.cornerRadii[0] > 0 || u.cornerRadii[1] > 0 || u.cornerRadii[2] > 0 ||
                         u.cornerRadii[3] > 0;
    // Edges that do not run along pixel rows and columns need antialiasing.
    variant.shaped = rounded || u.params[1] > 0 || !unturned(u.transform) || variant.pinned;
    return variant;
}

// Asks `variantFor`, as `drawQuad` does, so the answer cannot differ from the form really drawn.
bool QuadRenderer::drawnPlain(const QuadUniforms& uniforms) {
    const QuadVariant variant = variantFor(uniforms);
    return variant.keyMode == 0 && !variant.shaped && !variant.masked && !variant.pinned;
}

std::optional<QuadRenderer::Grid> QuadRenderer::gridAround(float centreX, float centreY,
                                                           float halfWidth, float halfHeight,
                                                           float edgeInset, float cornerInset,
                                                           float squareHalfWidth,
                                                           float squareHalfHeight) {
    // Makes four ascending lines per axis, which needs `cornerInset` to be at least `edgeInset`;
    // both callers take a maximum to ensure it. A quad of aspect 2 (half sizes 1 and 0.5) with
    // insets 0.01 and 0.1 gets x lines ±0.99 and ±0.9 and y lines ±0.98 and ±0.8. If either box is
    // empty or touches the outline, there is no grid and the quad is drawn without a cheap part.
    const auto outer = boxInside(centreX, centreY, halfWidth - edgeInset, halfHeight - edgeInset,
                                 squareHalfWidth, squareHalfHeight);
    const auto middle = boxInside(centreX, centreY, halfWidth - cornerInset,
                                  halfHeight - cornerInset, squareHalfWidth, squareHalfHeight);
    if (!outer || !middle) return std::nullopt;
    return Grid{{outer->left, middle->left, middle->right, outer->right},
                {outer->bottom, middle->bottom, middle->top, outer->top}};
}

// A wide bar and a tall bar that together leave out the grid's four corner cells, where the
// rounding lies. They overlap in the middle, which does no harm: they only classify cells, and a
// cell is drawn once however many boxes hold it.
std::array<ModelBox, 2> QuadRenderer::plusOf(const Grid& g, float insetX, float insetY) {
    return {ModelBox{g.x[0] + insetX, g.y[1] + insetY, g.x[3] - insetX, g.y[2] - insetY},
            ModelBox{g.x[1] + insetX, g.y[0] + insetY, g.x[2] - insetX, g.y[3] - insetY}};
}

// Works in units of the layer's height, so half the height is 0.5 and half the width is half the
// aspect in `params[2]`. A quad at most one pixel high, or of NaN height, gets no grid, which also
// keeps the margin's division away from zero.
std::optional<QuadRenderer::Grid> QuadRenderer::edgeFreeGrid(const QuadUniforms& u) {
    const float heightPixels = modelHeightPixels(u.transform);
    if (!(heightPixels > 1)) return std::nullopt;
    const float halfWidth = 0.5f * u.params[2], halfHeight = 0.5f, border = u.params[1];
    const float margin = kEdgeMarginPixels / heightPixels;
    const float radius = largestRadius(u.cornerRadii, halfWidth, halfHeight);
    return gridAround(0, 0, halfWidth, halfHeight, border + margin,
                      std::max(radius, border) + margin, halfWidth, halfHeight);
}

// The shadow's counterpart of `edgeFreeGrid`, with the blur in the border's place. A blur that
// reaches the middle leaves no grid: with a half height of 0.5 and a blur of 0.6 the outer box is
// empty, and the whole shadow takes the blurred form. The y offset is negated because `gridAround`
// takes y downward.
std::optional<QuadRenderer::Grid> QuadRenderer::fullStrengthGrid(const ShadowUniforms& s) {
    const ShadowScale scale = shadowScale(s);
    if (!(scale.heightPixels > 1)) return std::nullopt;
    const float blur = s.shape[1];
    const float margin = kEdgeMarginPixels / scale.heightPixels;
    const float radius = largestRadius(s.cornerRadii, scale.halfWidth, scale.halfHeight);
    // Deeper than the blur inside the offset box, the shadow is at full strength.
    return gridAround(s.offset[0], -s.offset[1], scale.halfWidth, scale.halfHeight, blur + margin,
                      std::max(radius, blur) + margin, scale.squareHalfWidth,
                      scale.squareHalfHeight);
}

ModelBox QuadRenderer::shadowReach(const ShadowUniforms& s) {
    const ShadowScale scale = shadowScale(s);
    // The default box is the whole square, so a tiny shadow is drawn without trimming.
    if (!(scale.heightPixels > 1)) return {};
    // Farther than the blur outside the offset box (whose rounded corners lie inside its
    // rectangle), the shadow's alpha is exactly 0; the pad around it also covers the offset.
    const float reach = s.shape[1] + kEdgeMarginPixels / scale.heightPixels;
    // The box can extend past −1..1; `QuadCells` ignores such sides because they cut nothing
    // within the square.
    return modelBox(s.offset[0], -s.offset[1], scale.halfWidth + reach, scale.halfHeight + reach,
                    scale.squareHalfWidth, scale.squareHalfHeight);
}

std::optional<std::array<ModelBox, 2>> QuadRenderer::coveredBy(const QuadUniforms& layer) {
    const std::optional<Grid> layerGrid = edgeFreeGrid(layer);
    if (!layerGrid) return std::nullopt;
    // One pixel inside the layer's plus-shaped inside, which its plain form draws whole.
    const float heightPixels = modelHeightPixels(layer.transform);
    const float halfWidth = 0.5f * layer.params[2], halfHeight = 0.5f;
    // The model square is 2 units wide and `heightPixels` · 2 · `halfWidth` pixels wide, so one
    // pixel is 1 / (`heightPixels` · `halfWidth`) units. For a layer 1000 pixels high the y inset
    // is 1 / 500 = 0.002.
    return plusOf(*layerGrid, 1 / (heightPixels * halfWidth), 1 / (heightPixels * halfHeight));
}

std::optional<std::array<ModelBox, 2>> QuadRenderer::hiddenBy(const ShadowUniforms& s,
                                                              const QuadUniforms& layer) {
    auto bars = coveredBy(layer);
    if (!bars) return std::nullopt;
    // The layer's model square is the shadow's shrunk by its pad on every side.
    const ShadowScale scale = shadowScale(s);
    // Both squares share a centre, so a scale alone converts between them; the shadow's offset
    // moves the shadow within its square and plays no part. With aspect 2 and a pad of 0.25 the
    // factors are 1 / 1.25 = 0.8 and 0.5 / 0.75 ≈ 0.67.
    const float toShadowX = 0.5f * layer.params[2] / scale.squareHalfWidth;
    const float toShadowY = 0.5f / scale.squareHalfHeight;
    for (ModelBox& bar : *bars) {
        bar = {bar.left * toShadowX, bar.bottom * toShadowY, bar.right * toShadowX,
               bar.top * toShadowY};
    }
    return bars;
}

// The program must already be in use, since `glUniform4fv` writes to the current one. More cells
// than the uniform array holds go out in batches, each overwriting the array from its start; a
// cell takes six vertices, two triangles. An empty list draws nothing.
void QuadRenderer::drawCells(const ShaderProgram& program, std::span<const Vec4> cells) {
    const GLint location = program.uniformLocation("cells");
    for (std::size_t first = 0; first < cells.size(); first += QuadShaderSources::kMaxCells) {
        const std::size_t count =
            std::min<std::size_t>(QuadShaderSources::kMaxCells, cells.size() - first);
        glUniform4fv(location, static_cast<GLsizei>(count), cells[first].data());
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(6 * count));
    }
}

void QuadRenderer::drawCellsOf(const ShaderProgram& program, std::span<const Vec4> cells,
                               const Mat4& transform) {
    if (!unturned(transform) || cells.size() < 2) {
        drawCells(program, cells);
        return;
    }
    // `join` clears its output first, so `cells` must never be a view of `joinedCells_`.
    QuadCells::join(cells, joinedCells_);
    drawCells(program, joinedCells_);
}

// Copies the occluders, so the caller's list may go away. They stay in force until the next call
// and must be in pixels of the viewport that the later draws use; after a change of target or size
// they have to be set again.
void QuadRenderer::setOccluders(std::span<const Occluder> occluders) {
    occluders_.assign(occluders.begin(), occluders.end());
}

bool QuadRenderer::occluded(const Vec4& cell, const Mat4& transform) const {
    const Float2 size = viewportSize();
    const Float2 corners[4] = {
        pixelOf(transform, size, cell[0], cell[1]), pixelOf(transform, size, cell[2], cell[1]),
        pixelOf(transform, size, cell[2], cell[3]), pixelOf(transform, size, cell[0], cell[3])};
    // All four corners must lie in the same occluder: it is convex, so the whole cell then does
    // too. A cell covered only by two occluders together is not recognised and is drawn, which
    // costs time but does not change the picture.
    return std::any_of(occluders_.begin(), occluders_.end(), [&](const Occluder& occluder) {
        return std::all_of(std::begin(corners), std::end(corners),
                           [&](const Float2& corner) { return deepInside(occluder, corner); });
    });
}

void QuadRenderer::drawSplit(const ShaderProgram& costly, const ShaderProgram& cheap, CellRule rule,
                             const Mat4& transform, bool divisible, const void* block,
                             std::size_t size, bool cheapOpaque) {
    // Cut whether or not anything is occluded, so that the cells, and the values their
    // fragments get, do not depend on it. A pinned quad is one cell.
    const Float2 target = viewportSize();
    if (divisible) {
        // `rule` is a copy, so the caller's rule keeps its own divisions.
        rule.divisionsX = divisionsAlong(transform, target, 0);
        rule.divisionsY = divisionsAlong(transform, target, 1);
    }
    cells_.split(rule);
    if (divisible && !occluders_.empty())
        cells_.leaveOut([&](const Vec4& cell) { return occluded(cell, transform); });
    if (cells_.costly().empty() && cells_.cheap().empty()) return;
    // Comes after the occlusion test, so a fully hidden quad uploads nothing.
    prepareDraw(costly, block, size);
    drawCellsOf(costly, cells_.costly(), transform);
    if (cells_.cheap().empty()) return;
    // Changing the program is enough: the uniform block stays bound at the binding point both
    // programs share, and so do the blend state and the vertex array.
    cheap.use();
    // With blending off the output replaces the target, so `cheapOpaque` may only be set when the
    // cheap form gives alpha 1 throughout. The costly cells stay blended because their antialiased
    // edges are partly transparent.
    if (cheapOpaque) glDisable(GL_BLEND);
    drawCellsOf(cheap, cells_.cheap(), transform);
    if (cheapOpaque) glEnable(GL_BLEND);
}

void QuadRenderer::drawQuad(const QuadUniforms& uniforms, GLuint colour, GLuint matte,
                            GLuint polygonMask, Sampling sampling, bool opaque) {
    const GLuint textures[3] = {colour, matte, polygonMask};
    for (GLuint unit = 0; unit < 3; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, textures[unit]);
    }
    // Only the colour texture is sampled with nearest filtering; the matte and the mask on units 1
    // and 2 keep their own settings.
    if (sampling == Sampling::nearest) glBindSampler(0, nearestSampler_);
    QuadVariant variant = variantFor(uniforms);
    // A shaped quad's inside, clear of its edges, corners and border, is drawn by the plain form.
    const std::optional<Grid> grid =
        variant.shaped && !variant.pinned ? edgeFreeGrid(uniforms) : std::nullopt;
    // The rule holds only a span of this array, so it must live until `drawSplit` returns.
    std::array<ModelBox, 2> inside{};
    CellRule rule;
    if (grid) {
        inside = plusOf(*grid);
        rule.cheap = inside;
    }
    const ShaderProgram& shaped = *quad_[static_cast<std::size_t>(variant.index())];
    // The cheap form differs from the costly one in its shape only and keeps the key and the mask.
    // For a quad that was plain to begin with both are the same program, and with `rule.cheap`
    // empty all its cells go through the first draw.
    variant.shaped = false;
    const bool pinned = variant.pinned;
    drawSplit(shaped, *quad_[static_cast<std::size_t>(variant.index())], rule, uniforms.transform,
              !pinned, &uniforms, sizeof uniforms, opaque);
    if (sampling == Sampling::nearest) glBindSampler(0, 0);
}

// Slots 0 and 1 hold the plain layer over a full-strength or blurred shadow, 2 and 3 the shaped
// layer likewise, 4 and 5 the shadow alone, 6 and 7 the plain and shaped layer without shadow. The
// first six also index the programs in `shadowed_`; the last two serve only the cell lists.
std::size_t QuadRenderer::shadowedIndex(bool layer, bool shaped, int shadow) {
    if (shadow == 0) return 6 + (shaped ? 1 : 0);
    return (layer ? (shaped ? 2 : 0) : 4) + static_cast<std::size_t>(shadow - 1);
}

const ShaderProgram& QuadRenderer::shadowedForm(bool layer, bool shaped, int shadow) const {
    if (shadow == 0) {
        QuadVariant variant;
        variant.shaped = shaped;
        return *quad_[static_cast<std::size_t>(variant.index())];
    }
    return *shadowed_[shadowedIndex(layer, shaped, shadow)];
}

void QuadRenderer::drawShadowed(const ShadowUniforms& shadow, const QuadUniforms& layer,
                                GLuint colour, Sampling sampling, bool layerOpaque) {
    // Everything in the layer's model units, the shadow's square reaching past the layer's.
    const ShadowScale scale = shadowScale(shadow);
    // The shadow's square measured in the layer's model units: aspect 2 and a pad of 0.25 give
    // 1.25 and 1.5, so the square spans ±1.25 by ±1.5 around the layer's ±1. The aspect must not
    // be 0.
    const float toLayerX = scale.squareHalfWidth / scale.halfWidth;
    const float toLayerY = scale.squareHalfHeight / scale.halfHeight;
    auto toLayer = [&](const ModelBox& b) {
        return ModelBox{b.left * toLayerX, b.bottom * toLayerY, b.right * toLayerX,
                        b.top * toLayerY};
    };
    const ModelBox quad{};
    const ModelBox reach = toLayer(shadowReach(shadow));
    std::array<ModelBox, 6> cuts{quad, reach};
    std::size_t cutCount = 2;
    const std::optional<Grid> strongGrid = fullStrengthGrid(shadow);
    // The span is taken before its boxes are written: it starts at the next free slot, which the
    // loop below fills. At most six boxes are stored: the layer, the reach and two bars for each
    // grid.
    const std::span<const ModelBox> fullStrength(cuts.data() + cutCount, strongGrid ? 2 : 0);
    if (strongGrid) {
        for (const ModelBox& bar : plusOf(*strongGrid)) cuts[cutCount++] = toLayer(bar);
    }
    const std::optional<Grid> insideGrid = edgeFreeGrid(layer);
    const std::span<const ModelBox> inside(cuts.data() + cutCount, insideGrid ? 2 : 0);
    if (insideGrid) {
        for (const ModelBox& bar : plusOf(*insideGrid)) cuts[cutCount++] = bar;
    }

    CellRule rule;
    rule.square = toLayer(quad);
    // The union is needed because an offset shadow can leave part of the layer outside its reach,
    // and those cells must still be drawn.
    rule.reach = {std::min(quad.left, reach.left), std::min(quad.bottom, reach.bottom),
                  std::max(quad.right, reach.right), std::max(quad.top, reach.top)};
    rule.cuts = std::span(cuts.data(), cutCount);
    const Float2 target = viewportSize();
    // The square is 2 · `toLayerX` units wide. A layer 800 pixels wide with a factor of 1.25 makes
    // 1000 pixels, hence two parts.
    rule.divisionsX = divisionsAlong(layer.transform, target, 0, 2 * toLayerX);
    rule.divisionsY = divisionsAlong(layer.transform, target, 1, 2 * toLayerY);
    // The rule names no cheap or hidden boxes, so all cells end up in the costly list and are
    // sorted by form below.
    cells_.split(rule);
    if (!occluders_.empty())
        cells_.leaveOut([&](const Vec4& cell) { return occluded(cell, layer.transform); });

    for (auto& cells : shadowedCells_) cells.clear();
    auto inAny = [](std::span<const ModelBox> boxes, float x, float y) {
        return std::any_of(boxes.begin(), boxes.end(),
                           [&](const ModelBox& box) { return box.contains(x, y); });
    };
    // All the boxes tested here were cuts, so a cell's centre speaks for the whole cell.
    for (const Vec4& cell : cells_.costly()) {
        const float x = 0.5f * (cell[0] + cell[2]), y = 0.5f * (cell[1] + cell[3]);
        const bool inLayer = quad.contains(x, y);
        const bool plain = inAny(inside, x, y);
        // 0 is no shadow, 1 the full-strength form and 2 the blurred form.
        int shadowForm = !reach.contains(x, y) ? 0 : inAny(fullStrength, x, y) ? 1 : 2;
        // An opaque layer's plain inside hides its shadow.
        if (plain && layerOpaque) shadowForm = 0;
        if (!inLayer && shadowForm == 0) continue;
        // A layer cell outside the plain bars may touch an edge, corner or border and takes the
        // shaped form. Without an inside grid that is every layer cell.
        shadowedCells_[shadowedIndex(inLayer, inLayer && !plain, shadowForm)].push_back(cell);
    }

    for (GLuint unit = 0; unit < 3; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        // The matte and mask units get the colour texture as well, so they do not keep textures
        // from an earlier draw.
        glBindTexture(GL_TEXTURE_2D, colour);
    }
    if (sampling == Sampling::nearest) glBindSampler(0, nearestSampler_);
    ShadowedQuadUniforms block;
    // Cells without a shadow are drawn by ordinary quad programs, which read this same buffer as
    // their `QuadUniforms`, so `quad` must stay at the start of the block.
    block.quad = layer;
    block.shadow = {shadow.color[3], shadow.shape[1], shadow.offset[0], -shadow.offset[1]};
    bool prepared = false;
    for (bool inLayer : {false, true}) {
        for (bool shaped : {false, true}) {
            for (int shadowForm = 0; shadowForm <= 2; ++shadowForm) {
                if (!inLayer && (shaped || shadowForm == 0)) continue;
                const auto& cells = shadowedCells_[shadowedIndex(inLayer, shaped, shadowForm)];
                if (cells.empty()) continue;
                const ShaderProgram& program = shadowedForm(inLayer, shaped, shadowForm);
                // The first list that is not empty uploads the block and sets the state; later
                // ones only change the program. If every list is empty, nothing is uploaded.
                if (!std::exchange(prepared, true)) {
                    prepareDraw(program, &block, sizeof block);
                } else {
                    program.use();
                }
                // Only the plain inside of an opaque layer may replace the target; shaped cells
                // have soft edges and the cells outside show a translucent shadow.
                const bool unblended = layerOpaque && inLayer && !shaped && shadowForm == 0;
                if (unblended) glDisable(GL_BLEND);
                drawCellsOf(program, cells, layer.transform);
                if (unblended) glEnable(GL_BLEND);
            }
        }
    }
    if (sampling == Sampling::nearest) glBindSampler(0, 0);
}

// Draws the shadow alone; the layer needs its own draw afterwards. The hidden bars cut the square
// in either case, but only an opaque layer lets the cells under it be left out. The rule's spans
// point into `fullStrength` and `hidden`, which must outlive `drawSplit`.
void QuadRenderer::drawShadow(const ShadowUniforms& uniforms, const QuadUniforms& layer,
                              bool layerOpaque) {
    const std::optional<Grid> grid = fullStrengthGrid(uniforms);
    const std::optional<std::array<ModelBox, 2>> hidden = hiddenBy(uniforms, layer);
    std::array<ModelBox, 2> fullStrength{};
    CellRule rule;
    rule.reach = shadowReach(uniforms);
    rule.leaveOutHidden = layerOpaque;
    if (grid) {
        fullStrength = plusOf(*grid);
        rule.cheap = fullStrength;
    }
    if (hidden) rule.hidden = *hidden;
    drawSplit(shadow_, flatShadow_, rule, uniforms.transform, true, &uniforms, sizeof uniforms);
}

// Draws the part of a layer that is certain to cover what lies beneath, and appends the same two
// bars, as pixel quadrilaterals, to `covered`, which is not cleared first. The caller must set the
// depth and colour write state, since none is set here. A layer too small for a grid adds and
// draws nothing.
void QuadRenderer::drawCover(const QuadUniforms& layer, std::vector<Occluder>& covered) {
    const std::optional<std::array<ModelBox, 2>> bars = coveredBy(layer);
    if (!bars) return;
    const Float2 size = viewportSize();
    for (const ModelBox& bar : *bars) {
        // The corners go round the bar in order, as `deepInside` needs to follow its edges.
        covered.push_back({pixelOf(layer.transform, size, bar.left, bar.bottom),
                           pixelOf(layer.transform, size, bar.right, bar.bottom),
                           pixelOf(layer.transform, size, bar.right, bar.top),
                           pixelOf(layer.transform, size, bar.left, bar.top)});
    }
    // The two bars overlap, so they are split into cells that do not; the cells outside the bars
    // land in the costly list, which is ignored.
    CellRule rule;
    rule.cheap = *bars;
    cells_.split(rule);
    // Any one-colour program will do: only the depth is written.
    ShadowUniforms block;
    block.transform = layer.transform;
    // Blur and pad are 0, so the shadow's square coincides with the layer's model square and the
    // cells fit it unchanged.
    block.shape = {layer.params[2], 0, 0, 0};
    prepareDraw(flatShadow_, &block, sizeof block);
    drawCells(flatShadow_, cells_.cheap());
}

void QuadRenderer::drawStack(StackUniforms uniforms, std::span<const StackLayer> layers,
                             bool overOpaqueBlack) {
    // There is a program for 1 to `kMaxLayers` layers; for any other count nothing is drawn and no
    // state changes.
    if (layers.empty() || layers.size() > StackUniforms::kMaxLayers) return;
    for (std::size_t unit = 0; unit < layers.size(); ++unit) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(GL_TEXTURE_2D, layers[unit].texture);
        // Binding 0 for the other layers makes their textures' own settings apply.
        glBindSampler(static_cast<GLuint>(unit),
                      layers[unit].sampling == Sampling::nearest ? nearestSampler_ : 0);
    }
    uniforms.below = overOpaqueBlack ? Vec4{0, 0, 0, 1} : Vec4{0, 0, 0, 0};
    const ShaderProgram& program = *stack_[layers.size() - 1];
    prepareDraw(program, &uniforms, sizeof uniforms);
    // Must follow `prepareDraw`, which turns blending on. The black beneath is already passed in
    // `below`, so the target need not be read.
    if (overOpaqueBlack) glDisable(GL_BLEND);
    const Vec4 wholeSquare{-1, -1, 1, 1};
    drawCells(program, std::span(&wholeSquare, 1));
    if (overOpaqueBlack) glEnable(GL_BLEND);
    for (std::size_t unit = 0; unit < layers.size(); ++unit) {
        if (layers[unit].sampling == Sampling::nearest) glBindSampler(static_cast<GLuint>(unit), 0);
    }
    glActiveTexture(GL_TEXTURE0);
}

}  // namespace qm
