#pragma once

#include <cstdint>
#include <vector>

#include "base/PixelBuffer.h"
#include "platform/gpu/Gl.h"
#include "platform/gpu/ShaderProgram.h"

namespace qm {

class GpuContext;
struct RenderLayer;
struct RenderPlan;

// The anchor of the compositor benchmarks: the simplest GL program doing the same visible work.
// Each layer of the plan is a whole-canvas textured quad turned by its rotation, drawn at its
// opacity premultiplied over a 1920×1080 texture, and the canvas is read back. Decorated, it
// also draws each layer's drop shadow and gives it rounded corners and a border, each evaluated
// as a distance function on every fragment of its quad (the straightforward way). Like the
// compositor it leaves out what opaque layers hide (a depth pre-pass of each flagged-opaque,
// fully opaque layer's plain inside) and samples nearest where a picture lands pixel for pixel.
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
    bool covers(const RenderLayer& layer, std::size_t index) const;
    // Depth of the plain insides of the opaque layers; false when none lies over another.
    bool drawCovers(const RenderPlan& plan, Decoration decoration);
    bool pixelForPixel(const RenderLayer& layer, std::size_t index) const;

    ShaderProgram plain_;
    ShaderProgram decorated_;
    ShaderProgram shadow_;
    ShaderProgram cover_;
    std::vector<std::uint8_t> pixels_;
    GLuint target_ = 0, depth_ = 0, framebuffer_ = 0, vertexArray_ = 0, nearest_ = 0;
    std::vector<GLuint> textures_;
    std::vector<PixelBufferRef> pictures_;
};

}  // namespace qm
