#include "render/QuadRenderer.h"

#include "platform/gpu/GpuContext.h"
#include "render/QuadShaderSources.h"

namespace qm {

namespace {
constexpr GLuint kUniformBinding = 0;
}

QuadRenderer::QuadRenderer(GpuContext& context)
    : context_((context.makeCurrent(), context)),
      quad_(ShaderProgram::buildOrDie("quad_vertex", QuadShaderSources::quadVertex(),
                                      "quad_fragment", QuadShaderSources::quadFragment())),
      shadow_(ShaderProgram::buildOrDie("decoration_vertex", QuadShaderSources::decorationVertex(),
                                        "shadow_fragment", QuadShaderSources::shadowFragment())) {
    quad_.bindUniformBlock("QuadUniforms", kUniformBinding);
    quad_.bindSampler("colourTexture", 0);
    quad_.bindSampler("matteTexture", 1);
    quad_.bindSampler("polygonMask", 2);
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

void QuadRenderer::drawQuad(const QuadUniforms& uniforms, GLuint colour, GLuint matte,
                            GLuint polygonMask) {
    prepareDraw(quad_, &uniforms, sizeof uniforms);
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
