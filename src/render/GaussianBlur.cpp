/*
 * Blurs a texture in two draws with one shader: along x from the source into `horizontal`, then
 * along y from there into `result`. blurred() takes the reduced size from workingSize(), the key's
 * textures from workTextures(), and runs pass() twice on the thread's framebuffer. What it returns
 * is the work texture itself, so the next call with the same key draws over it.
 */
#include "render/GaussianBlur.h"

#include <algorithm>
#include <cmath>

#include "platform/gpu/GpuContext.h"

namespace qm {

namespace {

constexpr const char* kVertex = R"(#version 330 core
out vec2 vUv;
void main() {
    vec2 corners[3] = vec2[3](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
    vUv = corners[gl_VertexID] * 0.5 + 0.5;
    gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0);
})";

constexpr const char* kFragment = R"(#version 330 core
uniform sampler2D source;
uniform vec2 stepUv;
uniform float sigma;
uniform int radius;
in vec2 vUv;
out vec4 fragColour;
void main() {
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int i = -radius; i <= radius; ++i) {
        float weight = sigma > 0.0 ? exp(-0.5 * float(i * i) / (sigma * sigma)) : 1.0;
        sum += weight * texture(source, vUv + float(i) * stepUv);
        total += weight;
    }
    fragColour = sum / total;
})";

}  // namespace

// The comma expression makes the context current before program_ is built, because context_ is
// declared, and so initialised, first.
GaussianBlur::GaussianBlur(GpuContext& context)
    : context_((context.makeCurrent(), context)),
      program_(ShaderProgram::buildOrDie("blur_vertex", kVertex, "gaussian_fragment", kFragment)) {
    program_.bindSampler("source", 0);
}

GaussianBlur::~GaussianBlur() {
    for (auto& [key, work] : work_) {
        context_.deleteTextureLater(work.horizontal);
        context_.deleteTextureLater(work.result);
    }
}

// Divides both sides by the smallest whole factor that brings sigma within the limit: 1920x1080 at
// sigma 10 gives ceil(10 / 4) = 3, so 640x360 and a working sigma of 3.33. The outer max keeps a
// tiny source from shrinking to a side of 0.
std::pair<int, int> GaussianBlur::workingSize(int width, int height, float sigma) {
    const int factor = std::max(1, static_cast<int>(std::ceil(sigma / kMaxWorkingSigma)));
    return {std::max(1, width / factor), std::max(1, height / factor)};
}

GaussianBlur::WorkTextures& GaussianBlur::workTextures(const std::string& key, int width,
                                                       int height) {
    WorkTextures& work = work_[key];
    if (work.width != width || work.height != height) {
        if (!work.horizontal) glGenTextures(1, &work.horizontal);
        if (!work.result) glGenTextures(1, &work.result);
        allocateTextureStorage(work.horizontal, GL_RGBA8, GL_RGBA, width, height);
        allocateTextureStorage(work.result, GL_RGBA8, GL_RGBA, width, height);
        work.width = width;
        work.height = height;
    }
    return work;
}

void GaussianBlur::pass(GLuint input, GLuint output, int width, int height, float stepU,
                        float stepV, float sigma) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, output, 0);
    glViewport(0, 0, width, height);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, input);
    glUniform2f(program_.uniformLocation("stepUv"), stepU, stepV);
    glUniform1f(program_.uniformLocation("sigma"), sigma);
    // Three sigmas each way hold nearly all of the bell curve: a working sigma of 3.33 gives
    // radius 10, so 21 samples. With radius 0 the shader reads one sample at weight 1, which makes
    // the copy.
    glUniform1i(program_.uniformLocation("radius"),
                sigma > 0 ? static_cast<int>(std::ceil(3 * sigma)) : 0);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

GpuTexture GaussianBlur::blurred(const std::string& key, const GpuTexture& source, float sigma) {
    if (!source) return {};
    context_.makeCurrent();
    const auto [width, height] = workingSize(source.width, source.height, sigma);
    WorkTextures& work = workTextures(key, width, height);
    // Working sigma in work-texture texels; the first pass also scales down.
    const float workingSigma = sigma * static_cast<float>(width) / static_cast<float>(source.width);
    glBindFramebuffer(GL_FRAMEBUFFER, context_.threadFramebuffer());
    glDisable(GL_BLEND);
    program_.use();
    glBindVertexArray(context_.threadVertexArray());
    pass(source.id, work.horizontal, width, height, 1.0f / static_cast<float>(width), 0,
         workingSigma);
    pass(work.horizontal, work.result, width, height, 0, 1.0f / static_cast<float>(height),
         workingSigma);
    // Detaches the result, so that the shared framebuffer does not still have it as a target when
    // a later draw samples it.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    return GpuTexture{work.result, width, height, source.owner};
}

}  // namespace qm
