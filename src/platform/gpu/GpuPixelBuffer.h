#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "base/PixelBuffer.h"
#include "platform/gpu/GpuTexture.h"

namespace qm {

class GpuContext;

// A pooled BGRA pixel buffer with a GPU side: an RGBA8 texture that renders draw into, plus the
// CPU memory of `PixelBuffer`. After a render the buffer is fenced; the CPU memory is filled from
// the texture only when a CPU reader asks for it (`waitUntilReady`, on any thread, which waits
// for the fence first), or on the context's read-back thread (`readBackLater`). GPU readers on
// another thread call `waitOnGpu` before sampling.
//
// Threads: the render thread draws and calls `markRendered`; readers on any thread call
// `waitUntilReady`/`waitOnGpu`/`isReady`/`readBackLater`. `lock_` guards the fence and the inputs;
// the read-back flag is written under it and read without it.
class GpuPixelBuffer final : public PixelBuffer,
                             public std::enable_shared_from_this<GpuPixelBuffer> {
  public:
    ~GpuPixelBuffer() override;

    // Texture in true channel order (row 0 = top of the picture).
    GLuint textureId() const { return texture_; }
    // The texture as a draw input, keeping this buffer alive.
    GpuTexture texture() const;

    // Ends a render into the texture: fences it and keeps `inputs` until the fence is passed.
    void markRendered(std::vector<GpuTexture> inputs = {});
    // Blocks until the GPU has finished the picture and the CPU memory holds it.
    void waitUntilReady() const override;
    bool isReady() const override;
    void readBackLater() const override;
    // Makes the current context's GPU work wait for the picture (no CPU wait).
    void waitOnGpu() const;

  private:
    friend class GpuPixelBufferPool;
    GpuPixelBuffer(GpuContext& context, int width, int height);
    // Called by the pool when no one else holds the buffer.
    void prepareForReuse();

    GpuContext& context_;
    GLuint texture_ = 0;
    mutable std::mutex lock_;
    mutable GLsync fence_ = nullptr;              // guarded by lock_
    mutable std::atomic<bool> cpuCurrent_{true};  // written under lock_
    mutable std::atomic<bool> readBackQueued_{false};
    mutable std::vector<GpuTexture> inputs_;  // guarded by lock_
};

using GpuPixelBufferRef = std::shared_ptr<GpuPixelBuffer>;

}  // namespace qm
