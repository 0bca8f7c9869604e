/*
 * Draws a plan's layers with plain OpenGL as whole-canvas quads into a framebuffer of its own and
 * reads the result back, as a yardstick for other drawing code. The constructor uploads the
 * pictures once, and each draw reuses those textures. Layers and pictures are paired by index, so
 * a plan may not have more layers than there are pictures. A draw first lays down the depth of
 * opaque layers, then blends the layers from back to front, skipping pixels hidden by a nearer
 * one. The GL context must be current before each draw.
 */
#include "QuadAnchor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/gpu/GpuContext.h"
#include "scene/RenderPlan.h"

namespace qm {

namespace {

// A whole-canvas quad, grown by `grow` about its centre and turned by `angle`. `local` is the
// position in units of the quad's height from its centre.
constexpr const char* kVertex = R"(#version 330 core
uniform float angle;
uniform vec2 canvas;
uniform vec2 grow;
out vec2 uv;
out vec2 local;
void main() {
    vec2 corner = (vec2(gl_VertexID & 1, gl_VertexID >> 1) - 0.5) * grow;
    uv = corner + 0.5;
    local = corner * vec2(canvas.x / canvas.y, 1.0);
    vec2 p = corner * canvas;
    p = vec2(cos(angle) * p.x - sin(angle) * p.y, sin(angle) * p.x + cos(angle) * p.y);
    gl_Position = vec4(p / (0.5 * canvas), 0.0, 1.0);
}
)";

// Signed distance to the rounded box in units of the quad's height: negative inside, zero on the
// edge, positive outside. With radius 0.08, the middle of the top edge (0, 0.5) gives q.y = 0.08,
// so 0 + 0.08 - 0.08 = 0.
constexpr const char* kRoundedBox = R"(
uniform vec2 canvas;
uniform float radius;
float roundedBox(vec2 p) {
    vec2 halfSize = vec2(0.5 * canvas.x / canvas.y, 0.5);
    vec2 q = abs(p) - halfSize + radius;
    return min(max(q.x, q.y), 0.0) + length(max(q, 0.0)) - radius;
}
)";

// Opacity scales colour and alpha alike, which keeps the result premultiplied as the blend
// function expects.
constexpr const char* kPlainFragment = R"(#version 330 core
uniform sampler2D picture;
uniform float opacity;
in vec2 uv;
out vec4 colour;
void main() { colour = texture(picture, uv) * opacity; }
)";

// The colour is irrelevant, because colour writes are masked off while covers are drawn; only
// depth is kept.
constexpr const char* kCoverFragment = R"(#version 330 core
out vec4 colour;
void main() { colour = vec4(0.0); }
)";

// fwidth(d) is about one pixel's change in distance, so both clamps are ramps one pixel wide, at
// one half on their edge. The white border lies inside the box, between d = -border and d = 0. The
// 1e-6 floor prevents a division by zero.
constexpr const char* kDecoratedFragment = R"(
uniform sampler2D picture;
uniform float border;
uniform float opacity;
in vec2 uv;
in vec2 local;
out vec4 colour;
void main() {
    float d = roundedBox(local);
    float aa = max(fwidth(d), 1e-6);
    float inner = clamp(0.5 - (d + border) / aa, 0.0, 1.0);
    colour = mix(vec4(1.0), texture(picture, uv), inner) * clamp(0.5 - d / aa, 0.0, 1.0) *
             opacity;
}
)";

// The shadow fades from full alpha at `blur` inside the box's edge to nothing at `blur` outside
// it, with half on the edge itself.
constexpr const char* kShadowFragment = R"(
uniform vec2 offset;
uniform float blur;
uniform float alpha;
in vec2 local;
out vec4 colour;
void main() {
    colour = vec4(0.0, 0.0, 0.0, alpha * (1.0 - smoothstep(-blur, blur, roundedBox(local - offset))));
}
)";

// GLSL wants #version before any other code, so it is added here, and neither the box function nor
// the fragments passed in carry one.
std::string withBox(const char* fragment) {
    return std::string("#version 330 core\n") + kRoundedBox + fragment;
}

// Later layers nearer.
double depthOf(std::size_t index, std::size_t count) {
    // With 8 layers the depths run from 1 - 1/9 = 0.889 for the first to 1 - 8/9 = 0.111 for the
    // last. All stay below the cleared depth of 1, so a cover passes GL_LESS on an empty buffer.
    return 1 - static_cast<double>(index + 1) / static_cast<double>(count + 1);
}

}  // namespace

QuadAnchor::QuadAnchor(GpuContext& context, const std::vector<PixelBufferRef>& pictures)
    : plain_(ShaderProgram::buildOrDie("anchorQuad", kVertex, "anchorPlain", kPlainFragment)),
      decorated_(ShaderProgram::buildOrDie("anchorQuad", kVertex, "anchorDecorated",
                                           withBox(kDecoratedFragment))),
      shadow_(ShaderProgram::buildOrDie("anchorQuad", kVertex, "anchorShadow",
                                        withBox(kShadowFragment))),
      cover_(ShaderProgram::buildOrDie("anchorQuad", kVertex, "anchorCover", kCoverFragment)),
      pixels_(std::size_t{kWidth} * kHeight * 4),
      pictures_(pictures) {
    context.makeCurrent();
    glGenTextures(1, &target_);
    glBindTexture(GL_TEXTURE_2D, target_);
    // The null pointer allocates storage without uploading anything; each draw clears it first.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_, 0);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kWidth, kHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // A bound sampler object overrides the texture's own filtering, so one texture can be drawn
    // linear or nearest without changing its parameters.
    glGenSamplers(1, &nearest_);
    glSamplerParameteri(nearest_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glSamplerParameteri(nearest_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glSamplerParameteri(nearest_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(nearest_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    for (const auto& picture : pictures) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture->width(), picture->height(), 0, GL_BGRA,
                     GL_UNSIGNED_BYTE, picture->data());
        textures_.push_back(texture);
    }
    // A core profile needs a vertex array bound to draw, even though this one has no attributes:
    // the corners come from gl_VertexID.
    glGenVertexArrays(1, &vertexArray_);
    for (const ShaderProgram* program : {&plain_, &decorated_}) program->bindSampler("picture", 0);
}

// Deleting GL names acts on the current context, so the one used in the constructor must be
// current here.
QuadAnchor::~QuadAnchor() {
    glDeleteSamplers(1, &nearest_);
    glDeleteVertexArrays(1, &vertexArray_);
    glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteRenderbuffers(1, &depth_);
    glDeleteTextures(1, &target_);
}

// Sets the uniforms of the shared vertex shader and draws four corners as a strip. Uniform values
// stay with their program, so callers set the fragment shader's own ones beforehand. A grow of 1
// by 1 fills the canvas when unturned.
void QuadAnchor::drawQuad(const ShaderProgram& program, float angle, float growX, float growY) {
    program.use();
    glUniform1f(program.uniformLocation("angle"), angle);
    glUniform2f(program.uniformLocation("canvas"), float(kWidth), float(kHeight));
    glUniform2f(program.uniformLocation("grow"), growX, growY);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// True if the layer's inside hides everything beneath it. Rounded corners are not considered here;
// drawCovers leaves them out of the shape instead.
bool QuadAnchor::covers(const RenderLayer& layer, std::size_t index) const {
    return pictures_[index]->opaque() && layer.opacity >= 1 && layer.keyMode == KeyMode::none &&
           layer.maskMode == MaskMode::none;
}

// Writes the depth of each covering layer before any colour is drawn. Returns true if it left
// depth testing on, in which case the caller must set each layer's depth and restore the state
// afterwards.
bool QuadAnchor::drawCovers(const RenderPlan& plan, Decoration decoration) {
    const std::size_t count = plan.layers.size();
    bool anyOver = false;
    // Layer 0 is left out, as it has nothing beneath it to hide.
    for (std::size_t i = 1; i < count; ++i) anyOver = anyOver || covers(plan.layers[i], i);
    if (!anyOver) return false;
    glClearDepth(1);
    // This clear obeys the depth mask, which is why drawAndReadBack turns the mask back on when it
    // finishes.
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // The plain inside: the box without its rounded corners and one pixel of antialiasing, as
    // two bars crossing in a plus.
    for (std::size_t i = count; i-- > 1;) {
        // Going from the nearest layer down lets GL_LESS reject the parts of farther covers that
        // are already hidden.
        const RenderLayer& layer = plan.layers[i];
        if (!covers(layer, i)) continue;
        // Equal ends pin the whole quad to one depth, whatever z the vertex shader writes.
        glDepthRange(depthOf(i, count), depthOf(i, count));
        // For a radius of 0.08 on a canvas 1080 high this is 86.4 + 1 = 87.4 pixels. The first bar
        // is narrowed by that much on each side, the second shortened by it at each end.
        const float corner =
            decoration == Decoration::decorated ? layer.corners.topLeft * kHeight + 1 : 0;
        drawQuad(cover_, layer.rotation, 1 - 2 * corner / kWidth, 1 - 2.0f / kHeight);
        drawQuad(cover_, layer.rotation, 1 - 2.0f / kWidth, 1 - 2 * corner / kHeight);
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // From here depth is only compared. GL_LEQUAL lets a layer pass over its own cover at equal
    // depth, while anything farther fails.
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    return true;
}

// An unturned picture of exactly the canvas size puts each texel on one pixel, so nearest sampling
// needs no filtering.
bool QuadAnchor::pixelForPixel(const RenderLayer& layer, std::size_t index) const {
    return layer.rotation == 0 && pictures_[index]->width() == kWidth &&
           pictures_[index]->height() == kHeight;
}

void QuadAnchor::drawAndReadBack(const RenderPlan& plan, Decoration decoration) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    // Source colours are already multiplied by alpha, hence GL_ONE.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(vertexArray_);
    glActiveTexture(GL_TEXTURE0);
    const float aspect = float(kWidth) / float(kHeight);
    const bool depthTested = drawCovers(plan, decoration);
    for (std::size_t i = 0; i < plan.layers.size(); ++i) {
        const RenderLayer& layer = plan.layers[i];
        if (depthTested)
            glDepthRange(depthOf(i, plan.layers.size()), depthOf(i, plan.layers.size()));
        glBindTexture(GL_TEXTURE_2D, textures_[i]);
        // Sampler 0 falls back to the texture's own linear filtering.
        glBindSampler(0, pixelForPixel(layer, i) ? nearest_ : 0);
        if (decoration == Decoration::plain) {
            plain_.use();
            glUniform1f(plain_.uniformLocation("opacity"), layer.opacity);
            drawQuad(plain_, layer.rotation, 1, 1);
            continue;
        }
        const float radius = layer.corners.topLeft;
        if (layer.shadowOpacity > 0) {
            const auto dx = static_cast<float>(layer.shadowOffset.width);
            const auto dy = static_cast<float>(layer.shadowOffset.height);
            // Grows the quad enough to hold the blurred, shifted shadow. With radius 0.03 and
            // offset (0, 0.01) the pad is 0.06, so the height grows to 1.12. Too small a pad would
            // cut the shadow off in a straight line.
            const float pad = layer.shadowRadius + std::max(std::fabs(dx), std::fabs(dy)) + 0.02f;
            shadow_.use();
            glUniform1f(shadow_.uniformLocation("radius"), radius);
            glUniform2f(shadow_.uniformLocation("offset"), dx, dy);
            glUniform1f(shadow_.uniformLocation("blur"), layer.shadowRadius);
            glUniform1f(shadow_.uniformLocation("alpha"), layer.opacity * layer.shadowOpacity);
            // Drawn before its own layer so that it lies beneath it. The width is scaled
            // separately because the pad is in units of height.
            drawQuad(shadow_, layer.rotation, (0.5f * aspect + pad) / (0.5f * aspect), 1 + 2 * pad);
        }
        decorated_.use();
        glUniform1f(decorated_.uniformLocation("radius"), radius);
        glUniform1f(decorated_.uniformLocation("border"), layer.borderWidth);
        glUniform1f(decorated_.uniformLocation("opacity"), layer.opacity);
        drawQuad(decorated_, layer.rotation, 1, 1);
    }
    glBindSampler(0, 0);
    // Puts back the depth state drawCovers changed, so that the next draw can clear depth and
    // draws that follow are not tested against old covers.
    if (depthTested) {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glDepthRange(0, 1);
    }
    glDisable(GL_BLEND);
    // Reading into client memory waits for the drawing to finish, so a caller's timing includes
    // the GPU's work.
    glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_BYTE, pixels_.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    benchmark::DoNotOptimize(pixels_[0]);
}

}  // namespace qm
