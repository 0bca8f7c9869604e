#pragma once

#include <string>
#include <unordered_map>

#include "platform/gpu/GpuTexture.h"
#include "platform/gpu/ShaderProgram.h"

namespace qm {

class GpuContext;

// A separable Gaussian blur with clamp-to-edge, into work textures kept per key (a source
// identifier) from frame to frame and remade only when the size they need changes. A large sigma
// blurs at a reduced size (sigma at most `kMaxWorkingSigma` texels per pass), which the draw
// scales back up; the result samples in true channel order like any colour texture.
//
// Threads: the compositor's render thread only; it binds the thread's framebuffer.
class GaussianBlur {
  public:
    static constexpr float kMaxWorkingSigma = 4.0f;

    explicit GaussianBlur(GpuContext& context);
    ~GaussianBlur();
    GaussianBlur(const GaussianBlur&) = delete;
    GaussianBlur& operator=(const GaussianBlur&) = delete;

    // The blurred source; `sigma` in source pixels. A sigma at or below 0 copies.
    GpuTexture blurred(const std::string& key, const GpuTexture& source, float sigma);

    // Width and height of the work textures for a source and sigma.
    static std::pair<int, int> workingSize(int width, int height, float sigma);

  private:
    struct WorkTextures {
        GLuint horizontal = 0;
        GLuint result = 0;
        int width = 0;
        int height = 0;
    };
    WorkTextures& workTextures(const std::string& key, int width, int height);
    void pass(GLuint input, GLuint output, int width, int height, float stepU, float stepV,
              float sigma);

    GpuContext& context_;
    ShaderProgram program_;
    std::unordered_map<std::string, WorkTextures> work_;
};

}  // namespace qm
