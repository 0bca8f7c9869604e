#pragma once

#include <memory>

#include "platform/gpu/Gl.h"

namespace qm {

// A GL texture to sample, with whatever owns its storage. Keeping the value keeps the owner (a
// pooled buffer, a cached upload) from being recycled while a draw still reads it. Colour
// textures always sample as RGBA in true channel order, whatever their memory layout.
struct GpuTexture {
    GLuint id = 0;
    int width = 0;
    int height = 0;
    std::shared_ptr<const void> owner;
    // Every texel's alpha is 1: the picture it holds is opaque (`PixelBuffer::opaque`).
    bool opaque = false;

    explicit operator bool() const { return id != 0; }
};

// Gives `texture` uninitialised storage of `width` × `height` with linear filtering and
// clamp-to-edge sampling, and leaves it bound to GL_TEXTURE_2D.
void allocateTextureStorage(GLuint texture, GLenum internalFormat, GLenum format, int width,
                            int height);

}  // namespace qm
