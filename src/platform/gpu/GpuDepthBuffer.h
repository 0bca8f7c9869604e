#pragma once

#include "platform/gpu/Gl.h"

namespace qm {

class GpuContext;

// A 24-bit depth renderbuffer for drawing 3D geometry into a colour texture of the same size.
// Renderbuffers are shared objects, so any thread of the share group may attach it; it is freed
// through the context's deletion list.
class GpuDepthBuffer {
  public:
    // Made on the calling thread, whose context it makes current.
    GpuDepthBuffer(GpuContext& context, int width, int height);
    ~GpuDepthBuffer();
    GpuDepthBuffer(const GpuDepthBuffer&) = delete;
    GpuDepthBuffer& operator=(const GpuDepthBuffer&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // Attaches it as the depth attachment of the bound draw framebuffer.
    void attachToDrawFramebuffer() const;

  private:
    GpuContext& context_;
    GLuint renderbuffer_ = 0;
    int width_;
    int height_;
};

}  // namespace qm
