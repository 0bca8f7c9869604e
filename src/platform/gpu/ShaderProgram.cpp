/*
 * Compiles two shader stages, links them and wraps the program in an object that owns it. build
 * reports a failure as text, and buildOrDie turns the same failure into a fatal exit. A program
 * name of 0 marks an object that owns nothing, which is how moves avoid a double delete. Deletion
 * goes through the shared context's list, so an object may die on a thread without a context.
 */
#include "platform/gpu/ShaderProgram.h"

#include <QtGlobal>
#include <cstdlib>

#include "platform/gpu/GpuContext.h"

namespace qm {

namespace {

// The reported length includes the terminator: a log of "abc" gives 4, and returning through c_str
// drops the extra zero. With no log the length is 0, the buffer still has one zero character and
// the result is empty.
std::string shaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    return log.c_str();
}

std::string programLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, length, nullptr, log.data());
    return log.c_str();
}

tl::expected<GLuint, std::string> compile(GLenum stage, std::string_view name,
                                          std::string_view source) {
    const GLuint shader = glCreateShader(stage);
    const char* text = source.data();
    // The length is passed explicitly because a string_view need not end in a zero.
    const GLint length = static_cast<GLint>(source.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    // The log is read before the shader is deleted, since it goes with it.
    std::string error = std::string(name) + " does not compile: " + shaderLog(shader);
    glDeleteShader(shader);
    return tl::unexpected(std::move(error));
}

}  // namespace

tl::expected<ShaderProgram, std::string> ShaderProgram::build(std::string_view vertexName,
                                                              std::string_view vertexSource,
                                                              std::string_view fragmentName,
                                                              std::string_view fragmentSource) {
    auto vertex = compile(GL_VERTEX_SHADER, vertexName, vertexSource);
    if (!vertex) return tl::unexpected(vertex.error());
    auto fragment = compile(GL_FRAGMENT_SHADER, fragmentName, fragmentSource);
    if (!fragment) {
        glDeleteShader(*vertex);
        return tl::unexpected(fragment.error());
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, *vertex);
    glAttachShader(program, *fragment);
    glLinkProgram(program);
    // Attached shaders are only marked for deletion and go away with the program, so this is right
    // whether or not the link succeeded.
    glDeleteShader(*vertex);
    glDeleteShader(*fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::string error = "link failed: " + programLog(program);
        glDeleteProgram(program);
        return tl::unexpected(std::move(error));
    }
    return ShaderProgram(program, std::string(vertexName) + "/" + std::string(fragmentName));
}

ShaderProgram ShaderProgram::buildOrDie(std::string_view vertexName, std::string_view vertexSource,
                                        std::string_view fragmentName,
                                        std::string_view fragmentSource) {
    auto program = build(vertexName, vertexSource, fragmentName, fragmentSource);
    if (!program) {
        // The names are string_views, so they are printed with explicit lengths.
        qFatal("Failed to create pipeline %.*s/%.*s: %s", static_cast<int>(vertexName.size()),
               vertexName.data(), static_cast<int>(fragmentName.size()), fragmentName.data(),
               program.error().c_str());
        std::abort();
    }
    return std::move(*program);
}

// Leaves 0 in the source, whose destructor then queues nothing.
ShaderProgram::ShaderProgram(ShaderProgram&& other) noexcept
    : program_(std::exchange(other.program_, 0)), name_(std::move(other.name_)) {}

ShaderProgram& ShaderProgram::operator=(ShaderProgram&& other) noexcept {
    if (this != &other) {
        // Takes over the present program and queues its deletion at the end of this block. Without
        // the self-check, moving an object onto itself would lose its program here.
        ShaderProgram old(std::move(*this));
        program_ = std::exchange(other.program_, 0);
        name_ = std::move(other.name_);
    }
    return *this;
}

ShaderProgram::~ShaderProgram() {
    if (!program_) return;
    const GLuint program = program_;
    GpuContext::shared().deleteLater([program] { glDeleteProgram(program); });
}

// The unit is stored in the program, so setting it once is enough. glUniform1i acts on the program
// in use, hence the glUseProgram, which stays in effect afterwards. An unknown or unused name
// gives location -1, which GL ignores.
void ShaderProgram::bindSampler(const char* name, int unit) const {
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, name), unit);
}

void ShaderProgram::bindUniformBlock(const char* name, GLuint binding) const {
    const GLuint index = glGetUniformBlockIndex(program_, name);
    // A block that the program lacks or that the linker dropped as unused has no index, and
    // passing the invalid one on would raise a GL error.
    if (index != GL_INVALID_INDEX) glUniformBlockBinding(program_, index, binding);
}

}  // namespace qm
