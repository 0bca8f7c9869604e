#include "render/QuadRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/gpu/GpuContext.h"
#include "render/QuadShaderSources.h"

namespace qm {

namespace {

constexpr GLuint kUniformBinding = 0;

enum Part { kWholeSquare = 0, kGridCells = 1, kRectWithHole = 2 };
constexpr int kRingVertices = 24;

// Cells (row × 5 + column) of the 5×5 grid: the outer ring and the four corner cells carry the
// edge work; the plus-shaped rest, its middle cell and four arms, does not.
constexpr int kEdgeCells[] = {0,  1,  2,  3,  4,  5,  6,  8,  9,  10,
                              14, 15, 16, 18, 19, 20, 21, 22, 23, 24};
constexpr int kInsideCells[] = {7, 11, 12, 13, 17};
constexpr int kArmCells[] = {7, 11, 13, 17};

// Length in pixels of the model square's height (model y from −1 to 1) drawn by `transform`.
float modelHeightPixels(const Mat4& transform) {
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    return 2 * std::hypot(transform.at(1, 0) * 0.5f * static_cast<float>(viewport[2]),
                          transform.at(1, 1) * 0.5f * static_cast<float>(viewport[3]));
}

float largestRadius(const Vec4& radii, float halfWidth, float halfHeight) {
    const float largest = std::max({radii[0], radii[1], radii[2], radii[3]});
    return std::clamp(largest, 0.0f, std::min(halfWidth, halfHeight));
}

// The model-unit rectangle (left, bottom, right, top) of a box of the given half size centred at
// `centre` (all in units of the quad height, y downward) inside a model square that spans
// `squareHalf` of those units; none when it is empty or touches the square's outline.
std::optional<Vec4> modelRect(float centreX, float centreY, float halfWidth, float halfHeight,
                              float squareHalfWidth, float squareHalfHeight) {
    if (halfWidth <= 0 || halfHeight <= 0) return std::nullopt;
    const float x = centreX / squareHalfWidth, y = -centreY / squareHalfHeight;
    const float w = halfWidth / squareHalfWidth, h = halfHeight / squareHalfHeight;
    if (std::fabs(x) + w >= 1 || std::fabs(y) + h >= 1) return std::nullopt;
    return Vec4{x - w, y - h, x + w, y + h};
}

}  // namespace

QuadRenderer::QuadRenderer(GpuContext& context)
    : context_((context.makeCurrent(), context)),
      shadow_(ShaderProgram::buildOrDie("decoration_vertex", QuadShaderSources::decorationVertex(),
                                        "shadow_fragment",
                                        QuadShaderSources::shadowFragment(false))),
      flatShadow_(
          ShaderProgram::buildOrDie("decoration_vertex", QuadShaderSources::decorationVertex(),
                                    "shadow_fragment", QuadShaderSources::shadowFragment(true))) {
    for (int key = 0; key < 3; ++key) {
        for (bool shaped : {false, true}) {
            for (bool masked : {false, true}) {
                for (bool pinned : {false, true}) {
                    const QuadVariant variant{key, shaped, masked, pinned};
                    auto& program = quad_[static_cast<std::size_t>(variant.index())];
                    program = ShaderProgram::buildOrDie(
                        "quad_vertex", QuadShaderSources::quadVertex(variant), "quad_fragment",
                        QuadShaderSources::quadFragment(variant));
                    program->bindUniformBlock("QuadUniforms", kUniformBinding);
                    program->bindSampler("colourTexture", 0);
                    program->bindSampler("matteTexture", 1);
                    program->bindSampler("polygonMask", 2);
                }
            }
        }
    }
    shadow_.bindUniformBlock("ShadowUniforms", kUniformBinding);
    flatShadow_.bindUniformBlock("ShadowUniforms", kUniformBinding);
    glGenBuffers(1, &uniformBuffer_);
    glGenSamplers(1, &nearestSampler_);
    for (GLenum filter : {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER}) {
        glSamplerParameteri(nearestSampler_, filter, GL_NEAREST);
    }
    for (GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T}) {
        glSamplerParameteri(nearestSampler_, wrap, GL_CLAMP_TO_EDGE);
    }
}

QuadRenderer::~QuadRenderer() {
    const GLuint buffer = uniformBuffer_;
    const GLuint sampler = nearestSampler_;
    context_.deleteLater([buffer, sampler] {
        glDeleteBuffers(1, &buffer);
        glDeleteSamplers(1, &sampler);
    });
}

void QuadRenderer::prepareDraw(const ShaderProgram& program, const void* block, std::size_t size) {
    program.use();
    glBindBuffer(GL_UNIFORM_BUFFER, uniformBuffer_);
    // A fresh store per draw, so no draw waits for the previous one to finish reading.
    glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(size), block, GL_STREAM_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, kUniformBinding, uniformBuffer_);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(context_.threadVertexArray());
}

QuadVariant QuadRenderer::variantFor(const QuadUniforms& u) {
    QuadVariant variant;
    variant.keyMode = std::clamp(static_cast<int>(u.key[0] + 0.5f), 0, 2);
    variant.pinned = u.key[3] > 0.5f;
    variant.masked = u.mask[0] > 0.5f;
    const bool rounded = u.cornerRadii[0] > 0 || u.cornerRadii[1] > 0 || u.cornerRadii[2] > 0 ||
                         u.cornerRadii[3] > 0;
    // Edges that do not run along pixel rows and columns need antialiasing.
    const bool turned = u.transform.at(1, 0) != 0 || u.transform.at(0, 1) != 0;
    variant.shaped = rounded || u.params[1] > 0 || turned || variant.pinned;
    return variant;
}

std::optional<QuadRenderer::Grid> QuadRenderer::gridAround(float centreX, float centreY,
                                                           float halfWidth, float halfHeight,
                                                           float edgeInset, float cornerInset,
                                                           float squareHalfWidth,
                                                           float squareHalfHeight) {
    const auto outer = modelRect(centreX, centreY, halfWidth - edgeInset, halfHeight - edgeInset,
                                 squareHalfWidth, squareHalfHeight);
    const auto middle = modelRect(centreX, centreY, halfWidth - cornerInset,
                                  halfHeight - cornerInset, squareHalfWidth, squareHalfHeight);
    if (!outer || !middle) return std::nullopt;
    return Grid{{(*outer)[0], (*middle)[0], (*middle)[2], (*outer)[2]},
                {(*outer)[1], (*middle)[1], (*middle)[3], (*outer)[3]}};
}

Vec4 QuadRenderer::middleCell(const Grid& grid) {
    return {grid.x[1], grid.y[1], grid.x[2], grid.y[2]};
}

std::optional<QuadRenderer::Grid> QuadRenderer::edgeFreeGrid(const QuadUniforms& u) {
    const float heightPixels = modelHeightPixels(u.transform);
    if (!(heightPixels > 1)) return std::nullopt;
    const float halfWidth = 0.5f * u.params[2], halfHeight = 0.5f, border = u.params[1];
    const float margin = kEdgeMarginPixels / heightPixels;
    const float radius = largestRadius(u.cornerRadii, halfWidth, halfHeight);
    return gridAround(0, 0, halfWidth, halfHeight, border + margin,
                      std::max(radius, border) + margin, halfWidth, halfHeight);
}

std::optional<QuadRenderer::Grid> QuadRenderer::fullStrengthGrid(const ShadowUniforms& s) {
    const float aspect = s.shape[0], blur = s.shape[1], pad = s.shape[2];
    const float heightPixels = modelHeightPixels(s.transform) / (1 + 2 * pad);
    if (!(heightPixels > 1)) return std::nullopt;
    const float halfWidth = 0.5f * aspect, halfHeight = 0.5f;
    const float margin = kEdgeMarginPixels / heightPixels;
    const float radius = largestRadius(s.cornerRadii, halfWidth, halfHeight);
    // Deeper than the blur inside the offset box, the shadow is at full strength.
    return gridAround(s.offset[0], -s.offset[1], halfWidth, halfHeight, blur + margin,
                      std::max(radius, blur) + margin, halfWidth + pad, halfHeight + pad);
}

std::optional<Vec4> QuadRenderer::hiddenPart(const ShadowUniforms& s, const Vec4& middle,
                                             const QuadUniforms& layer) {
    // One pixel inside the layer's own middle cell, which it certainly draws whole with its
    // plain form.
    const std::optional<Grid> layerGrid = edgeFreeGrid(layer);
    const float heightPixels = modelHeightPixels(layer.transform);
    if (!layerGrid) return std::nullopt;
    const Vec4 cell = middleCell(*layerGrid);
    const float halfWidth = 0.5f * layer.params[2], halfHeight = 0.5f;
    const float inX = 1 / (heightPixels * halfWidth), inY = 1 / (heightPixels * halfHeight);
    // The layer's model square is the shadow's shrunk by its pad on every side.
    const float aspect = s.shape[0], pad = s.shape[2];
    const float toShadowX = 0.5f * aspect / (0.5f * aspect + pad), toShadowY = 1 / (1 + 2 * pad);
    const Vec4 hole{std::max(middle[0], (cell[0] + inX) * toShadowX),
                    std::max(middle[1], (cell[1] + inY) * toShadowY),
                    std::min(middle[2], (cell[2] - inX) * toShadowX),
                    std::min(middle[3], (cell[3] - inY) * toShadowY)};
    if (!(hole[0] < hole[2] && hole[1] < hole[3])) return std::nullopt;
    return hole;
}

void QuadRenderer::drawCells(const ShaderProgram& program, const Grid& grid,
                             std::span<const int> cells) {
    glUniform1i(program.uniformLocation("part"), kGridCells);
    glUniform4f(program.uniformLocation("gridX"), grid.x[0], grid.x[1], grid.x[2], grid.x[3]);
    glUniform4f(program.uniformLocation("gridY"), grid.y[0], grid.y[1], grid.y[2], grid.y[3]);
    glUniform1iv(program.uniformLocation("cells"), static_cast<GLsizei>(cells.size()),
                 cells.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(6 * cells.size()));
}

void QuadRenderer::drawSplit(const ShaderProgram& edges, const ShaderProgram& inside,
                             const std::optional<Grid>& grid, const void* block, std::size_t size,
                             const std::optional<Vec4>& hole) {
    prepareDraw(edges, block, size);
    if (!grid) {
        glUniform1i(edges.uniformLocation("part"), kWholeSquare);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        return;
    }
    drawCells(edges, *grid, kEdgeCells);
    inside.use();
    if (!hole) {
        drawCells(inside, *grid, kInsideCells);
        return;
    }
    drawCells(inside, *grid, kArmCells);
    const Vec4 middle = middleCell(*grid);
    glUniform1i(inside.uniformLocation("part"), kRectWithHole);
    glUniform4f(inside.uniformLocation("innerRect"), middle[0], middle[1], middle[2], middle[3]);
    glUniform4f(inside.uniformLocation("holeRect"), (*hole)[0], (*hole)[1], (*hole)[2], (*hole)[3]);
    glDrawArrays(GL_TRIANGLES, 0, kRingVertices);
}

void QuadRenderer::drawQuad(const QuadUniforms& uniforms, GLuint colour, GLuint matte,
                            GLuint polygonMask, Sampling sampling) {
    const GLuint textures[3] = {colour, matte, polygonMask};
    for (GLuint unit = 0; unit < 3; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, textures[unit]);
    }
    if (sampling == Sampling::nearest) glBindSampler(0, nearestSampler_);
    QuadVariant variant = variantFor(uniforms);
    // A shaped quad's inside, clear of its edges, corners and border, is drawn by the plain form.
    const std::optional<Grid> grid =
        variant.shaped && !variant.pinned ? edgeFreeGrid(uniforms) : std::nullopt;
    const ShaderProgram& shaped = *quad_[static_cast<std::size_t>(variant.index())];
    variant.shaped = false;
    drawSplit(shaped, *quad_[static_cast<std::size_t>(variant.index())], grid, &uniforms,
              sizeof uniforms);
    if (sampling == Sampling::nearest) glBindSampler(0, 0);
}

void QuadRenderer::drawShadow(const ShadowUniforms& uniforms, const QuadUniforms* opaqueLayer) {
    const std::optional<Grid> grid = fullStrengthGrid(uniforms);
    const std::optional<Vec4> hole =
        grid && opaqueLayer ? hiddenPart(uniforms, middleCell(*grid), *opaqueLayer) : std::nullopt;
    drawSplit(shadow_, flatShadow_, grid, &uniforms, sizeof uniforms, hole);
}

}  // namespace qm
