/*
 * Draws one lit mesh into a caller's texture with OpenGL. The constructor compiles the program and
 * records the vertex layout once; setMesh then fills the vertex buffer and works out the camera
 * distance that render reads, so the mesh has to be set before a frame shows anything. The render
 * method borrows the thread's framebuffer, attaches the target and the renderer's own depth
 * buffer, clears, draws if there is something to show, and detaches both again. Each entry point
 * makes the context current first.
 */
#include "sources/Text3DRenderer.h"

#include <QMatrix3x3>
#include <cmath>
#include <numbers>

#include "platform/gpu/GpuContext.h"
#include "sources/Text3DMotion.h"
#include "sources/Text3DShaderSources.h"

namespace qm {

namespace {
// The vertical angle, as QMatrix4x4::perspective takes it. Both the projection and the distance in
// setMesh use it, so the framing follows when it changes.
constexpr float kFieldOfViewDegrees = 40;
constexpr float kNear = 0.1f;
constexpr float kFar = 1000;
constexpr float kAmbient = 350 / 1000.0f;
// The key and the rim light: node Euler angles and intensity.
const QVector3D kKeyEuler(-0.5f, -0.4f, 0);
const QVector3D kRimEuler(0.4f, 2.6f, 0);
constexpr float kKeyIntensity = 1100 / 1000.0f;
constexpr float kRimIntensity = 500 / 1000.0f;

struct Material {
    float metalness;
    float roughness;
};

Material material(Text3DConfig::Style style) {
    switch (style) {
        case Text3DConfig::Style::shiny:
            return {0.15f, 0.18f};
        case Text3DConfig::Style::metal:
            return {0.95f, 0.28f};
        case Text3DConfig::Style::matte:
            return {0.0f, 0.85f};
    }
    // Reached only by a value outside the enum, which then looks like shiny.
    return {0.15f, 0.18f};
}

ShaderProgram buildProgram(GpuContext& context) {
    // This runs in the constructor's initialiser list, ahead of its body, and the body issues GL
    // calls without making the context current again.
    context.makeCurrent();
    return ShaderProgram::buildOrDie("text3d_vertex", kText3DVertexSource, "text3d_fragment",
                                     kText3DFragmentSource);
}

// A directional light shines along its node's −z.
QVector3D shiningDirection(const QVector3D& euler) {
    // The result points away from the light; the fragment shader negates it to get the direction
    // towards the light.
    return eulerRotation(euler).map(QVector3D(0, 0, -1)).normalized();
}
}  // namespace

Text3DRenderer::Text3DRenderer(GpuContext& context)
    : context_(context), program_(buildProgram(context)), depth_(context, kWidth, kHeight) {
    glGenVertexArrays(1, &vertexArray_);
    glGenBuffers(1, &vertexBuffer_);
    glBindVertexArray(vertexArray_);
    // glVertexAttribPointer records the buffer bound at that moment, so this binding has to come
    // first. Later setMesh calls refill the same buffer name and leave the vertex array valid.
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    constexpr GLsizei kStride = Text3DMesh::kFloatsPerVertex * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kStride, nullptr);
    // Each vertex interleaves position and normal: the position takes floats 0 to 2 and the normal
    // starts at float 3, which is byte 12. The locations 0 and 1 match the layout qualifiers in
    // the vertex shader.
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<const void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

Text3DRenderer::~Text3DRenderer() {
    // GL names are deleted in whichever context is current, so it has to be this one.
    context_.makeCurrent();
    glDeleteBuffers(1, &vertexBuffer_);
    glDeleteVertexArrays(1, &vertexArray_);
}

double Text3DRenderer::setMesh(const Text3DMesh& mesh) {
    context_.makeCurrent();
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(float)),
                 mesh.vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // An empty mesh leaves a count of zero, and render then only clears the target.
    vertexCount_ = mesh.vertexCount();
    // Far enough for the bounding sphere to fit the field of view, plus 12 %.
    const double radius = std::max((mesh.boundsMax - mesh.boundsMin).length() / 2.0, 0.001);
    // The sine, not the tangent, makes the edges of the view touch the sphere instead of cutting
    // it. A radius of 10 gives 10 / sin 20° = 29.24, and 32.75 with the margin. The vertical angle
    // decides because the picture is wider than it is high. The floor of 0.001 on the radius keeps
    // the distance above zero for a mesh without extent.
    cameraDistance_ = radius / std::sin(kFieldOfViewDegrees / 2 * std::numbers::pi / 180) * 1.12;
    return cameraDistance_;
}

void Text3DRenderer::render(GpuPixelBuffer& target, const Pass& pass) {
    context_.makeCurrent();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, context_.threadFramebuffer());
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           target.textureId(), 0);
    depth_.attachToDrawFramebuffer();
    glViewport(0, 0, kWidth, kHeight);
    // Sets every piece of state the pass depends on instead of assuming it. A scissor test or a
    // closed depth mask would also restrict the clear below. Blending is off because the shader's
    // premultiplied colour is stored as it is, and culling is off because the shader lights both
    // sides of a face.
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // A hidden pass still goes through the clear and markRendered, so the target becomes a valid,
    // fully transparent frame.
    if (pass.visible && vertexCount_ > 0) {
        QMatrix4x4 projection;
        // Row 0 of the texture is the top of the picture: flip y.
        projection.scale(1, -1, 1);
        // The flip is applied after the perspective, since QMatrix4x4 multiplies on the right. It
        // also reverses the winding of the triangles on screen, which matters to anyone who turns
        // culling on.
        projection.perspective(kFieldOfViewDegrees, float(kWidth) / kHeight, kNear, kFar);
        const QVector3D camera(0, 0, static_cast<float>(cameraDistance_));
        QMatrix4x4 view;
        view.translate(-camera);
        const QMatrix4x4 viewProjection = projection * view;
        // The inverse transpose of the model's upper 3 × 3 part keeps normals perpendicular to
        // their surfaces under uneven scaling. It may change their length, so the fragment shader
        // normalises them.
        const QMatrix3x3 normalMatrix = pass.model.normalMatrix();
        const Material m = material(pass.style);
        const QVector3D lights[2] = {shiningDirection(kKeyEuler), shiningDirection(kRimEuler)};
        const GLfloat intensities[2] = {kKeyIntensity, kRimIntensity};

        // The glUniform calls write to the program in use, so this comes before them.
        program_.use();
        glUniformMatrix4fv(program_.uniformLocation("model"), 1, GL_FALSE, pass.model.constData());
        glUniformMatrix4fv(program_.uniformLocation("viewProjection"), 1, GL_FALSE,
                           viewProjection.constData());
        glUniformMatrix3fv(program_.uniformLocation("normalMatrix"), 1, GL_FALSE,
                           normalMatrix.constData());
        glUniform3f(program_.uniformLocation("cameraPosition"), camera.x(), camera.y(), camera.z());
        glUniform4f(program_.uniformLocation("baseColor"), pass.color.r, pass.color.g, pass.color.b,
                    pass.color.a);
        glUniform1f(program_.uniformLocation("metalness"), m.metalness);
        glUniform1f(program_.uniformLocation("roughness"), m.roughness);
        glUniform1f(program_.uniformLocation("ambient"), kAmbient);
        const GLfloat directions[6] = {lights[0].x(), lights[0].y(), lights[0].z(),
                                       lights[1].x(), lights[1].y(), lights[1].z()};
        glUniform3fv(program_.uniformLocation("lightDirections"), 2, directions);
        glUniform1fv(program_.uniformLocation("lightIntensities"), 2, intensities);
        glBindVertexArray(vertexArray_);
        glDrawArrays(GL_TRIANGLES, 0, vertexCount_);
        glBindVertexArray(0);
        glUseProgram(0);
    }
    glDisable(GL_DEPTH_TEST);
    // Detaches both attachments so that the thread's shared framebuffer keeps no hold on this
    // target or depth buffer.
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Comes after the last GL command of the pass, so the fence covers all of the drawing.
    target.markRendered();
}

}  // namespace qm
