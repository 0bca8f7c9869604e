#include "render/QuadRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/gpu/GpuContext.h"
#include "render/QuadShaderSources.h"

namespace qm {

namespace {

constexpr GLuint kUniformBinding = 0;

enum Part { kWholeSquare = 0, kInnerRect = 1, kRing = 2, kInnerRectWithHole = 3 };
constexpr int kRingVertices = 24;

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

std::optional<Vec4> QuadRenderer::edgeFreeInside(const QuadUniforms& u, float marginPixels) {
    const float heightPixels = modelHeightPixels(u.transform);
    if (!(heightPixels > 1)) return std::nullopt;
    const float halfWidth = 0.5f * u.params[2], halfHeight = 0.5f;
    const float inset = std::max(largestRadius(u.cornerRadii, halfWidth, halfHeight), u.params[1]) +
                        marginPixels / heightPixels;
    return modelRect(0, 0, halfWidth - inset, halfHeight - inset, halfWidth, halfHeight);
}

std::optional<Vec4> QuadRenderer::fullStrengthInside(const ShadowUniforms& s) {
    const float aspect = s.shape[0], radius = s.shape[1], pad = s.shape[2];
    const float heightPixels = modelHeightPixels(s.transform) / (1 + 2 * pad);
    if (!(heightPixels > 1)) return std::nullopt;
    const float halfWidth = 0.5f * aspect, halfHeight = 0.5f;
    // Deeper than the radius inside the offset box, the shadow is at full strength.
    const float inset = std::max(largestRadius(s.cornerRadii, halfWidth, halfHeight), radius) +
                        kEdgeMarginPixels / heightPixels;
    return modelRect(s.offset[0], -s.offset[1], halfWidth - inset, halfHeight - inset,
                     halfWidth + pad, halfHeight + pad);
}

std::optional<Vec4> QuadRenderer::hiddenPart(const ShadowUniforms& s, const Vec4& inside,
                                             const QuadUniforms& layer) {
    // One pixel clear of the layer's own edge-free inside, where it certainly draws every pixel
    // with its plain form.
    const std::optional<Vec4> covered = edgeFreeInside(layer, kEdgeMarginPixels + 1);
    if (!covered) return std::nullopt;
    // The layer's model square is the shadow's shrunk by its pad on every side.
    const float aspect = s.shape[0], pad = s.shape[2];
    const float toShadowX = 0.5f * aspect / (0.5f * aspect + pad), toShadowY = 1 / (1 + 2 * pad);
    const Vec4 hole{std::max(inside[0], (*covered)[0] * toShadowX),
                    std::max(inside[1], (*covered)[1] * toShadowY),
                    std::min(inside[2], (*covered)[2] * toShadowX),
                    std::min(inside[3], (*covered)[3] * toShadowY)};
    if (!(hole[0] < hole[2] && hole[1] < hole[3])) return std::nullopt;
    return hole;
}

void QuadRenderer::drawPart(const ShaderProgram& program, int part, const Vec4& innerRect,
                            const Vec4& holeRect) {
    glUniform1i(program.uniformLocation("part"), part);
    glUniform4f(program.uniformLocation("innerRect"), innerRect[0], innerRect[1], innerRect[2],
                innerRect[3]);
    if (part == kInnerRectWithHole) {
        glUniform4f(program.uniformLocation("holeRect"), holeRect[0], holeRect[1], holeRect[2],
                    holeRect[3]);
    }
    glDrawArrays(GL_TRIANGLES, 0, part == kRing || part == kInnerRectWithHole ? kRingVertices : 6);
}

void QuadRenderer::drawSplit(const ShaderProgram& edges, const ShaderProgram& inside,
                             const std::optional<Vec4>& insideRect, const void* block,
                             std::size_t size, const std::optional<Vec4>& hole) {
    prepareDraw(edges, block, size);
    if (!insideRect) {
        drawPart(edges, kWholeSquare, {});
        return;
    }
    drawPart(edges, kRing, *insideRect);
    inside.use();
    if (hole) {
        drawPart(inside, kInnerRectWithHole, *insideRect, *hole);
    } else {
        drawPart(inside, kInnerRect, *insideRect);
    }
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
    const std::optional<Vec4> inside =
        variant.shaped && !variant.pinned ? edgeFreeInside(uniforms) : std::nullopt;
    const ShaderProgram& shaped = *quad_[static_cast<std::size_t>(variant.index())];
    variant.shaped = false;
    drawSplit(shaped, *quad_[static_cast<std::size_t>(variant.index())], inside, &uniforms,
              sizeof uniforms);
    if (sampling == Sampling::nearest) glBindSampler(0, 0);
}

void QuadRenderer::drawShadow(const ShadowUniforms& uniforms, const QuadUniforms* opaqueLayer) {
    const std::optional<Vec4> inside = fullStrengthInside(uniforms);
    const std::optional<Vec4> hole =
        inside && opaqueLayer ? hiddenPart(uniforms, *inside, *opaqueLayer) : std::nullopt;
    drawSplit(shadow_, flatShadow_, inside, &uniforms, sizeof uniforms, hole);
}

}  // namespace qm
