// Milliseconds per spinning 1280 × 720 3D text frame (tick, render, fence, read back), beside an
// anchor: the simplest GL pass over the same triangles (one flat colour, no lights) into a plain
// framebuffer of the same size, read back the same way. `--save <file.png>` writes one frame.
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstring>

#include "BenchTiming.h"
#include "base/HostClock.h"
#include "base/MainQueue.h"
#include "platform/gpu/GpuContext.h"
#include "platform/gpu/GpuDepthBuffer.h"
#include "platform/gpu/GpuPixelBufferPool.h"
#include "platform/gpu/ShaderProgram.h"
#include "sources/Text3DMesh.h"
#include "sources/Text3DRenderer.h"
#include "sources/Text3DSource.h"

using namespace qm;

namespace {

// Times a spinning 3D text source and compares it with a minimal GL pass over a mesh built from
// the same config. main drives the source on a manual clock: advance one tick, render, wait for
// the newest buffer. It then gives the mesh to anchorMs, which draws it with the flat shaders
// here. Both loops end by waiting for the buffer, so the figures cover more than issuing GL
// commands.
constexpr const char* kFlatVertex = R"(#version 330 core
layout(location = 0) in vec3 position;
void main() { gl_Position = vec4(position.xy / 40.0, position.z / 40.0, 1.0); })";
constexpr const char* kFlatFragment = R"(#version 330 core
out vec4 color;
void main() { color = vec4(1.0, 0.85, 0.2, 1.0); })";

double anchorMs(const Text3DMesh& mesh, int iterations) {
    GpuContext& gpu = GpuContext::shared();
    // The GL calls below act on the context current on this thread, so this comes first.
    gpu.makeCurrent();
    // The vertex shader divides by 40 and keeps w at 1, so there is no perspective: a coordinate
    // of 20 lands at 0.5, and anything beyond ±40 is clipped.
    const ShaderProgram program =
        ShaderProgram::buildOrDie("flat_vertex", kFlatVertex, "flat_fragment", kFlatFragment);
    auto pool = GpuPixelBufferPool::create(gpu, Text3DRenderer::kWidth, Text3DRenderer::kHeight, 2);
    GpuDepthBuffer depth(gpu, Text3DRenderer::kWidth, Text3DRenderer::kHeight);
    GLuint vao = 0, vbo = 0;
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(float)),
                 mesh.vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // Each vertex is six floats, 24 bytes apart; only the first three are read, as the position.
    // The pointer refers to the buffer bound at this moment, so vbo must still be bound.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    const double ms = bench::millisecondsPer(iterations, [&] {
        auto target = pool->takeBuffer();
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, gpu.threadFramebuffer());
        // The pool may hand out a different texture each pass, so the attachment is made again
        // every time.
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               target->textureId(), 0);
        depth.attachToDrawFramebuffer();
        glViewport(0, 0, Text3DRenderer::kWidth, Text3DRenderer::kHeight);
        glEnable(GL_DEPTH_TEST);
        glClearColor(0, 0, 0, 0);
        // Without clearing depth, values left by the previous pass would reject the same triangles
        // at equal depth.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        program.use();
        glBindVertexArray(vao);
        glDrawArrays(GL_TRIANGLES, 0, mesh.vertexCount());
        target->markRendered();
        target->waitUntilReady();
    });
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    constexpr int kIterations = 120;
    std::printf("GPU: %s\n", GpuContext::shared().description().c_str());

    Text3DConfig config;
    config.fontName = "Noto Sans";
    // Time moves only where this clock is advanced or set, so the rendered moments do not depend
    // on the machine's speed.
    ManualHostClock clock(0);
    ManualMainQueue mainQueue(clock);
    auto source = Text3DSource::make("text3d:bench", "3D TEXT", config, clock, mainQueue,
                                     GpuContext::shared());
    const double ms = bench::millisecondsPer(kIterations, [&] {
        clock.advance(Text3DSource::kTickSeconds);
        source->tick();
        source->latestPixelBuffer()->waitUntilReady();
    });
    const Text3DMesh mesh = buildText3DMesh(config);
    std::printf("mesh: %d triangles\n", mesh.vertexCount() / 3);
    bench::report("3D text frame (spinning)", ms, "flat GL pass, same mesh",
                  anchorMs(mesh, kIterations));

    if (argc == 3 && std::strcmp(argv[1], "--save") == 0) {
        clock.set(6.5);  // a twelfth of a turn past facing the camera
        source->tick();
        const PixelBufferRef frame = source->latestPixelBuffer();
        frame->waitUntilReady();
        // This QImage wraps the frame's memory without copying, so frame must stay alive until
        // save returns. The row length is passed explicitly because rows may be longer than four
        // bytes per pixel.
        QImage(frame->data(), frame->width(), frame->height(),
               static_cast<qsizetype>(frame->bytesPerRow()), QImage::Format_ARGB32_Premultiplied)
            .save(argv[2]);
    }
    return 0;
}
