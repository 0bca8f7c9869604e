#pragma once

#include <cstdint>
#include <vector>

#include "base/PixelBuffer.h"
#include "platform/gpu/Gl.h"
#include "platform/gpu/ShaderProgram.h"

namespace qm {

class GpuContext;
struct RenderPlan;

// The anchor of the compositor benchmarks: the simplest GL program doing the same work. Each
// layer of the plan is a whole-canvas textured quad turned by its rotation, drawn premultiplied
// over a 1920×1080 texture with linear sampling, and the canvas is read back. Decorated, it also
// draws each layer's drop shadow and gives it rounded corners and a border, each evaluated as a
// distance function on every fragment of its quad (the straightforward way).
class QuadAnchor {
  public:
    enum class Decoration { plain, decorated };

    QuadAnchor(GpuContext& context, const std::vector<PixelBufferRef>& pictures);
    ~QuadAnchor();
    QuadAnchor(const QuadAnchor&) = delete;
    QuadAnchor& operator=(const QuadAnchor&) = delete;

    // Layer i shows picture i.
    void drawAndReadBack(const RenderPlan& plan, Decoration decoration);

  private:
    static constexpr int kWidth = 1920, kHeight = 1080;

    void drawQuad(const ShaderProgram& program, float angle, float growX, float growY);

    ShaderProgram plain_;
    ShaderProgram decorated_;
    ShaderProgram shadow_;
    std::vector<std::uint8_t> pixels_;
    GLuint target_ = 0, framebuffer_ = 0, vertexArray_ = 0;
    std::vector<GLuint> textures_;
};

}  // namespace qm
