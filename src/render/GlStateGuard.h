#pragma once

#include "platform/gpu/Gl.h"

namespace qm {

// Keeps the GL state that a caller in the middle of a frame relies on: the bound framebuffer with
// its colour attachment (the thread's framebuffer is shared by everything that draws on the
// thread), viewport, program, vertex array, the textures of units 0 and 1 and blending. Restored
// when the guard ends, so that filtering a layer's picture mid-frame leaves the canvas as it was.
class GlStateGuard {
  public:
    GlStateGuard();
    ~GlStateGuard();
    GlStateGuard(const GlStateGuard&) = delete;
    GlStateGuard& operator=(const GlStateGuard&) = delete;

  private:
    GLint framebuffer_ = 0;
    GLint attachmentType_ = GL_NONE;
    GLint attachment_ = 0;
    GLint viewport_[4] = {};
    GLint program_ = 0;
    GLint vertexArray_ = 0;
    GLint activeTexture_ = GL_TEXTURE0;
    GLint textures_[2] = {};
    GLboolean blend_ = GL_FALSE;
};

}  // namespace qm
