#pragma once

#include <string>

namespace qm {

// GLSL 330 sources of the quad and shadow programs, written to the contract of QuadUniforms and
// ShadowUniforms. Every program draws into textures whose row 0 is the top of the picture, so
// the vertex functions flip clip y on output.
struct QuadShaderSources {
    static std::string quadVertex();
    static std::string quadFragment();
    static std::string decorationVertex();
    static std::string shadowFragment();
};

}  // namespace qm
