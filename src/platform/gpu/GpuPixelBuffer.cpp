/*
 * Pairs a texture with CPU memory and tracks which of the two is current. markRendered fences the
 * finished draw and marks the CPU copy stale; waitUntilReady waits for that fence, copies the
 * pixels down and marks the copy current again. prepareForReuse resets this state before the pool
 * hands the buffer out. While lock_ is held the context's own lock may be taken, so the reverse
 * order must not occur.
 */
#include "platform/gpu/GpuPixelBuffer.h"

#include "base/Log.h"
#include "platform/gpu/GpuContext.h"

namespace qm {

namespace {
constexpr std::size_t kRowAlignment = 64;
constexpr GLuint64 kFenceTimeoutNs = 10'000'000'000;

// Rounds a row of 4-byte pixels up to a multiple of 64 bytes: width 100 needs 400 bytes and gets
// 448, width 16 needs exactly 64 and keeps it.
std::size_t paddedRow(int width) {
    const std::size_t bytes = static_cast<std::size_t>(width) * 4;
    return (bytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
}
}  // namespace

GpuPixelBuffer::GpuPixelBuffer(GpuContext& context, int width, int height)
    : PixelBuffer(width, height, paddedRow(width)), context_(context) {
    context_.makeCurrent();
    glGenTextures(1, &texture_);
    allocateTextureStorage(texture_, GL_RGBA8, GL_RGBA, width, height);
    glBindTexture(GL_TEXTURE_2D, 0);
}

GpuPixelBuffer::~GpuPixelBuffer() { context_.deleteTextureLater(texture_, fence_); }

GpuTexture GpuPixelBuffer::texture() const {
    return GpuTexture{texture_, width(), height(), shared_from_this(), opaque()};
}

// Call it after the last draw with the drawing context still current, since the fence covers only
// commands issued before it in that context.
void GpuPixelBuffer::markRendered(std::vector<GpuTexture> inputs) {
    std::lock_guard guard(lock_);
    if (fence_) glDeleteSync(fence_);
    fence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // Flushed so that a wait in another context can see the fence signal.
    glFlush();
    cpuCurrent_ = false;
    inputs_ = std::move(inputs);
}

void GpuPixelBuffer::waitUntilReady() const {
    std::lock_guard guard(lock_);
    // Relaxed is enough because the lock already orders this read; the second of two waiting
    // readers returns here without copying again.
    if (cpuCurrent_.load(std::memory_order_relaxed)) return;
    context_.makeCurrent();
    if (fence_) {
        const GLenum result = glClientWaitSync(fence_, GL_SYNC_FLUSH_COMMANDS_BIT, kFenceTimeoutNs);
        if (result == GL_TIMEOUT_EXPIRED || result == GL_WAIT_FAILED) {
            qCWarning(lcRender) << "GPU did not finish a canvas in time; reading it anyway";
        }
    }
    GLint previousRead = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, context_.threadFramebuffer());
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // The row length is counted in pixels, so the padding is included: 448 bytes give 112 for a
    // picture 100 wide. It is reset below because it would affect later reads in this context.
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(bytesPerRow() / 4));
    // The CPU side is this buffer's own memory; filling it is what "ready" means.
    auto* self = const_cast<GpuPixelBuffer*>(this);
    glReadPixels(0, 0, width(), height(), GL_BGRA, GL_UNSIGNED_BYTE, self->data());
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    // Stored after the pixels are written, so a reader that sees true through isReady also sees
    // the picture.
    cpuCurrent_.store(true, std::memory_order_release);
    inputs_.clear();
}

bool GpuPixelBuffer::isReady() const { return cpuCurrent_.load(std::memory_order_acquire); }

void GpuPixelBuffer::readBackLater() const {
    // The exchange lets one caller queue the job while the others return.
    if (isReady() || readBackQueued_.exchange(true)) return;
    // The job holds the buffer, so the pool cannot hand it out again before it has run.
    context_.readBackLater([self = shared_from_this()] {
        self->waitUntilReady();
        self->readBackQueued_.store(false);
    });
}

void GpuPixelBuffer::waitOnGpu() const {
    std::lock_guard guard(lock_);
    if (fence_) glWaitSync(fence_, 0, GL_TIMEOUT_IGNORED);
}

void GpuPixelBuffer::prepareForReuse() {
    std::lock_guard guard(lock_);
    context_.deleteTextureLater(0, fence_);
    fence_ = nullptr;
    // With no render pending there is nothing to copy, so the buffer counts as ready until the
    // next markRendered.
    cpuCurrent_ = true;
    inputs_.clear();
    setOpaque(false);
}

}  // namespace qm
