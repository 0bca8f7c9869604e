#pragma once

#include <string>
#include <string_view>
#include <tl/expected.hpp>

#include "platform/gpu/Gl.h"

namespace qm {

// One linked GLSL program (a vertex and a fragment function), named "vertex/fragment" after its
// two functions. Build it on a thread whose GPU context is current; it can then be used on any
// thread of the share group. Move-only; the program is deleted with the object.
class ShaderProgram {
  public:
    // The compile or link log as the error.
    static tl::expected<ShaderProgram, std::string> build(std::string_view vertexName,
                                                          std::string_view vertexSource,
                                                          std::string_view fragmentName,
                                                          std::string_view fragmentSource);
    // For the built-in programs, without which nothing can be drawn: a failure is fatal with
    // "Failed to create pipeline <vertex>/<fragment>: <log>".
    static ShaderProgram buildOrDie(std::string_view vertexName, std::string_view vertexSource,
                                    std::string_view fragmentName, std::string_view fragmentSource);

    ShaderProgram(ShaderProgram&& other) noexcept;
    ShaderProgram& operator=(ShaderProgram&& other) noexcept;
    ~ShaderProgram();

    GLuint id() const { return program_; }
    const std::string& name() const { return name_; }
    void use() const { glUseProgram(program_); }
    GLint uniformLocation(const char* name) const { return glGetUniformLocation(program_, name); }
    // Binds the named sampler uniform to a texture unit (the program is made current).
    void bindSampler(const char* name, int unit) const;
    // Binds the named uniform block to a buffer binding point.
    void bindUniformBlock(const char* name, GLuint binding) const;

  private:
    ShaderProgram(GLuint program, std::string name) : program_(program), name_(std::move(name)) {}

    GLuint program_ = 0;
    std::string name_;
};

}  // namespace qm
