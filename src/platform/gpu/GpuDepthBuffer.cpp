/*
 * Creates a depth renderbuffer in the calling thread's context, attaches it on request and queues
 * its deletion. Its contents are undefined until a draw pass clears them.
 */
#include "platform/gpu/GpuDepthBuffer.h"

#include "platform/gpu/GpuContext.h"

namespace qm {

GpuDepthBuffer::GpuDepthBuffer(GpuContext& context, int width, int height)
    : context_(context), width_(width), height_(height) {
    context_.makeCurrent();
    glGenRenderbuffers(1, &renderbuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

GpuDepthBuffer::~GpuDepthBuffer() {
    // The name is copied because the closure runs after this object is gone.
    const GLuint renderbuffer = renderbuffer_;
    context_.deleteLater([renderbuffer] { glDeleteRenderbuffers(1, &renderbuffer); });
}

// Needs a current context with a draw framebuffer bound; the attachment stays until it is replaced
// or detached.
void GpuDepthBuffer::attachToDrawFramebuffer() const {
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                              renderbuffer_);
}

}  // namespace qm
