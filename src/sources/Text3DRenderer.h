#pragma once

#include <QMatrix4x4>
#include <memory>

#include "platform/gpu/GpuDepthBuffer.h"
#include "platform/gpu/GpuPixelBuffer.h"
#include "platform/gpu/ShaderProgram.h"
#include "sources/Text3DConfig.h"
#include "sources/Text3DMesh.h"

namespace qm {

class GpuContext;

// Draws the text mesh, lit, into a pooled buffer's texture with a transparent background.
// Made, used and destroyed on one thread (its vertex array belongs to that thread's context).
class Text3DRenderer {
  public:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;

    explicit Text3DRenderer(GpuContext& context);
    ~Text3DRenderer();
    Text3DRenderer(const Text3DRenderer&) = delete;
    Text3DRenderer& operator=(const Text3DRenderer&) = delete;

    // Replaces the geometry; returns the camera distance that frames it.
    double setMesh(const Text3DMesh& mesh);

    struct Pass {
        QMatrix4x4 model;
        bool visible = true;
        RGBAColor color;
        Text3DConfig::Style style = Text3DConfig::Style::shiny;
    };
    // Clears the target, draws and fences it (`markRendered`).
    void render(GpuPixelBuffer& target, const Pass& pass);

  private:
    GpuContext& context_;
    ShaderProgram program_;
    GpuDepthBuffer depth_;
    GLuint vertexArray_ = 0;
    GLuint vertexBuffer_ = 0;
    int vertexCount_ = 0;
    double cameraDistance_ = 40;
};

}  // namespace qm
