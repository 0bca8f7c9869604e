#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/gpu/Gl.h"
#include "platform/gpu/GpuContext.h"
#include "platform/gpu/GpuPixelBufferPool.h"
#include "platform/gpu/ShaderProgram.h"
#include "platform/gpu/TextureUploadCache.h"
#include "render/GpuCompositor.h"
#include "scene/RenderPlan.h"

namespace qm {
namespace {

constexpr int kLayers = 8;

PixelBufferRef noise(int width, int height, unsigned seed) {
    auto picture = PixelBuffer::create(width, height);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(picture->row(y));
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            row[x] = seed | 0xFF000000u;
        }
    }
    return picture;
}

RenderPlan eightRotatedRoundedShadowedLayers() {
    RenderPlan plan;
    for (int i = 0; i < kLayers; ++i) {
        RenderLayer layer;
        layer.sourceID = "bench." + std::to_string(i);
        layer.rotation = 0.05f * static_cast<float>(i + 1);
        layer.corners = CornerRadii::uniform(0.08f);
        layer.shadowOpacity = 0.6f;
        layer.borderWidth = 0.01f;
        plan.layers.push_back(layer);
    }
    return plan;
}

// Milliseconds per 1920×1080 canvas, the CPU readback included. With `reupload` every source
// shows a new picture each frame (a live camera); without it the textures are reused.
void compositeFullHd(benchmark::State& state) {
    const bool reupload = state.range(0) != 0;
    GpuContext& context = GpuContext::shared();
    GpuCompositor compositor(context, 1920, 1080);
    auto pool = compositor.makePool();
    std::vector<PixelBufferRef> frames[2];
    for (int set = 0; set < 2; ++set) {
        for (int i = 0; i < kLayers; ++i) frames[set].push_back(noise(1920, 1080, 17u * i + set));
    }
    const RenderPlan plan = eightRotatedRoundedShadowedLayers();
    int frame = 0;
    auto textures = [&](const RenderLayer& layer) {
        const int index = std::stoi(layer.sourceID.substr(6));
        const int set = reupload ? frame % 2 : 0;
        return context.textureCache().bgraTexture(layer.sourceID, frames[set][index]);
    };
    for (auto _ : state) {
        auto canvas = pool->takeBuffer();
        compositor.render(plan, *canvas, textures, {});
        canvas->waitUntilReady();
        benchmark::DoNotOptimize(canvas->data()[0]);
        ++frame;
    }
    state.SetLabel(context.description());
}
BENCHMARK(compositeFullHd)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("reupload")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The anchor: the simplest GL program doing the plain part of the same work. Eight textured quads
// rotated as the bench plan's layers, drawn premultiplied-over with plain linear sampling into a
// 1920×1080 texture, then read back. No decoration (corners, border, shadow).
class PlainQuadAnchor {
  public:
    PlainQuadAnchor(GpuContext& context, const std::vector<PixelBufferRef>& pictures)
        : program_(ShaderProgram::buildOrDie("anchorQuad", kVertex, "anchorTexture", kFragment)),
          pixels_(std::size_t{kWidth} * kHeight * 4) {
        context.makeCurrent();
        glGenTextures(1, &target_);
        glBindTexture(GL_TEXTURE_2D, target_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        for (const auto& picture : pictures) {
            GLuint texture = 0;
            glGenTextures(1, &texture);
            glBindTexture(GL_TEXTURE_2D, texture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture->width(), picture->height(), 0,
                         GL_BGRA, GL_UNSIGNED_BYTE, picture->data());
            textures_.push_back(texture);
        }
        glGenVertexArrays(1, &vertexArray_);
    }
    ~PlainQuadAnchor() {
        glDeleteVertexArrays(1, &vertexArray_);
        glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteTextures(1, &target_);
    }

    void drawAndReadBack(const RenderPlan& plan) {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        program_.use();
        program_.bindSampler("picture", 0);
        glBindVertexArray(vertexArray_);
        glActiveTexture(GL_TEXTURE0);
        const GLint angle = program_.uniformLocation("angle");
        const GLint canvas = program_.uniformLocation("canvas");
        glUniform2f(canvas, float(kWidth), float(kHeight));
        for (std::size_t i = 0; i < plan.layers.size(); ++i) {
            glBindTexture(GL_TEXTURE_2D, textures_[i]);
            glUniform1f(angle, plan.layers[i].rotation);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        glDisable(GL_BLEND);
        glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_BYTE, pixels_.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        benchmark::DoNotOptimize(pixels_[0]);
    }

  private:
    static constexpr int kWidth = 1920, kHeight = 1080;
    // A whole-canvas quad turned about the centre, in pixels, then to clip space.
    static constexpr const char* kVertex = R"(#version 330 core
uniform float angle;
uniform vec2 canvas;
out vec2 uv;
void main() {
    vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1);
    uv = corner;
    vec2 p = (corner - 0.5) * canvas;
    p = vec2(cos(angle) * p.x - sin(angle) * p.y, sin(angle) * p.x + cos(angle) * p.y);
    gl_Position = vec4(p / (0.5 * canvas), 0.0, 1.0);
}
)";
    static constexpr const char* kFragment = R"(#version 330 core
uniform sampler2D picture;
in vec2 uv;
out vec4 colour;
void main() { colour = texture(picture, uv); }
)";

    ShaderProgram program_;
    std::vector<std::uint8_t> pixels_;
    GLuint target_ = 0, framebuffer_ = 0, vertexArray_ = 0;
    std::vector<GLuint> textures_;
};

// The compositor's canvas (unchanged sources) against the plain anchor, both in each iteration;
// "ratio" is compositor / anchor.
void compositorAgainstPlainAnchor(benchmark::State& state) {
    GpuContext& context = GpuContext::shared();
    GpuCompositor compositor(context, 1920, 1080);
    auto pool = compositor.makePool();
    std::vector<PixelBufferRef> frames;
    for (int i = 0; i < kLayers; ++i) frames.push_back(noise(1920, 1080, 17u * i));
    const RenderPlan plan = eightRotatedRoundedShadowedLayers();
    auto textures = [&](const RenderLayer& layer) {
        return context.textureCache().bgraTexture(layer.sourceID,
                                                  frames[std::stoul(layer.sourceID.substr(6))]);
    };
    PlainQuadAnchor anchor(context, frames);
    using Clock = std::chrono::steady_clock;
    double projectTotal = 0, anchorTotal = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto canvas = pool->takeBuffer();
        compositor.render(plan, *canvas, textures, {});
        canvas->waitUntilReady();
        benchmark::DoNotOptimize(canvas->data()[0]);
        const auto middle = Clock::now();
        context.makeCurrent();
        anchor.drawAndReadBack(plan);
        const auto end = Clock::now();
        projectTotal += std::chrono::duration<double, std::milli>(middle - start).count();
        anchorTotal += std::chrono::duration<double, std::milli>(end - middle).count();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["project_ms"] = projectTotal / iterations;
    state.counters["anchor_ms"] = anchorTotal / iterations;
    state.counters["ratio"] = projectTotal / anchorTotal;
    state.SetLabel(context.description());
}
BENCHMARK(compositorAgainstPlainAnchor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qm
