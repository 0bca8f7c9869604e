#pragma once

#include <array>
#include <map>
#include <memory>
#include <vector>

#include "platform/gpu/GpuTexture.h"
#include "platform/gpu/ShaderProgram.h"
#include "render/GaussianBlur.h"
#include "scene/VideoFilterConfig.h"

namespace qm {

class GpuContext;

// The GL objects that run a filter stack on one drawing thread: one program per pass, a blur,
// two scratch textures to ping-pong between and a clamp-to-edge sampler. Programs are not shared
// between threads, since their uniforms are shared state.
//
// Threads: the thread that uses it, with the context current.
class FilterPassSet {
  public:
    explicit FilterPassSet(GpuContext& context);
    ~FilterPassSet();
    FilterPassSet(const FilterPassSet&) = delete;
    FilterPassSet& operator=(const FilterPassSet&) = delete;

    // Draws `filters` (all enabled, in order) over `source` into `destination`, a texture of
    // the source's size; an empty list copies the source. `time` drives the animated filters.
    void render(const GpuTexture& source, const std::vector<const VideoFilterConfig*>& filters,
                double time, GLuint destination);

    // Draws `source` scaled to the whole of `destination` (width × height).
    void copy(GLuint source, GLuint destination, int width, int height);

  private:
    struct Values {
        std::array<float, 4> p0{};
        std::array<float, 4> p1{};
    };

    const ShaderProgram& program(VideoFilterKind kind);
    GLuint scratch(int index, int width, int height);
    void draw(const ShaderProgram& program, GLuint image, GLuint second, int width, int height,
              const Values& values, GLuint target);
    static Values valuesFor(const VideoFilterConfig& config, int width, int height, double time);

    GpuContext& context_;
    GaussianBlur blur_;
    ShaderProgram copy_;
    ShaderProgram bloomMix_;
    std::map<VideoFilterKind, ShaderProgram> programs_;
    GLuint sampler_ = 0;
    std::array<GLuint, 2> scratch_{};
    int scratchWidth_ = 0;
    int scratchHeight_ = 0;
};

}  // namespace qm
