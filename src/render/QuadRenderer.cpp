#include "render/QuadRenderer.h"

#include <algorithm>

#include "platform/gpu/GpuContext.h"
#include "render/QuadShaderSources.h"

namespace qm {

namespace {
constexpr GLuint kUniformBinding = 0;
}

QuadRenderer::QuadRenderer(GpuContext& context)
    : context_((context.makeCurrent(), context)),
      shadow_(ShaderProgram::buildOrDie("decoration_vertex", QuadShaderSources::decorationVertex(),
                                        "shadow_fragment", QuadShaderSources::shadowFragment())) {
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
    glGenBuffers(1, &uniformBuffer_);
}

QuadRenderer::~QuadRenderer() {
    const GLuint buffer = uniformBuffer_;
    context_.deleteLater([buffer] { glDeleteBuffers(1, &buffer); });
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

void QuadRenderer::drawQuad(const QuadUniforms& uniforms, GLuint colour, GLuint matte,
                            GLuint polygonMask) {
    prepareDraw(*quad_[static_cast<std::size_t>(variantFor(uniforms).index())], &uniforms,
                sizeof uniforms);
    const GLuint textures[3] = {colour, matte, polygonMask};
    for (GLuint unit = 0; unit < 3; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, textures[unit]);
    }
    glDrawArrays(GL_TRIANGLES, 0, 6);
}

void QuadRenderer::drawShadow(const ShadowUniforms& uniforms) {
    prepareDraw(shadow_, &uniforms, sizeof uniforms);
    glDrawArrays(GL_TRIANGLES, 0, 6);
}

}  // namespace qm
