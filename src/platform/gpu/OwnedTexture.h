#pragma once

#include "platform/gpu/Gl.h"

namespace qm {

class GpuContext;

// A texture name of its own, made with the object and deleted with it by the context's next
// `makeCurrent` on any thread: held as a `GpuTexture`'s owner, its last holder may be a frame
// read back on a thread that never draws.
class OwnedTexture {
  public:
    explicit OwnedTexture(GpuContext& context);
    ~OwnedTexture();
    OwnedTexture(const OwnedTexture&) = delete;
    OwnedTexture& operator=(const OwnedTexture&) = delete;

    GLuint id() const { return id_; }

  private:
    GpuContext& context_;
    GLuint id_ = 0;
};

}  // namespace qm
