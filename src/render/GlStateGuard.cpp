/*
 * Reads the GL state into members on construction and writes it back on destruction. The same
 * context must be current at both ends, and nested guards must end in reverse order.
 */
#include "render/GlStateGuard.h"

#include <initializer_list>

namespace qm {

GlStateGuard::GlStateGuard() {
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer_);
    // Framebuffer 0 has no GL_COLOR_ATTACHMENT0; asking for it would raise a GL error.
    if (framebuffer_ != 0) {
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                              &attachmentType_);
        if (attachmentType_ == GL_TEXTURE) {
            glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                                  &attachment_);
        }
    }
    glGetIntegerv(GL_VIEWPORT, viewport_);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray_);
    // Read before the loop below, which moves the active unit and leaves unit 1 active for the
    // guarded code.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture_);
    for (GLuint unit : {0u, 1u}) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &textures_[unit]);
    }
    blend_ = glIsEnabled(GL_BLEND);
}

GlStateGuard::~GlStateGuard() {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer_));
    if (framebuffer_ != 0) {
        // Changes whichever framebuffer is bound, so it must follow the bind above.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               attachmentType_ == GL_TEXTURE ? static_cast<GLuint>(attachment_) : 0,
                               0);
    }
    glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    glUseProgram(static_cast<GLuint>(program_));
    glBindVertexArray(static_cast<GLuint>(vertexArray_));
    for (GLuint unit : {0u, 1u}) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(textures_[unit]));
    }
    // Must come after the loop, which moves the active unit.
    glActiveTexture(static_cast<GLenum>(activeTexture_));
    if (blend_) {
        glEnable(GL_BLEND);
    } else {
        glDisable(GL_BLEND);
    }
}

}  // namespace qm
