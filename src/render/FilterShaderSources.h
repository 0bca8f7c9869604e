#pragma once

#include <string>

#include "scene/VideoFilterKind.h"

namespace qm {

// The GLSL of the video filter passes. Every pass draws one full-frame triangle; fragments work
// in pixel coordinates (gl_FragCoord, row 0 at the top of the picture) and read `image` (unit 0)
// and, for the bloom mix, `second` (unit 1), with the pass's values in `p0` and `p1`.
struct FilterShaderSources {
    static const char* vertex();

    // The pass of a kind that draws in one step. Blur and bloom draw the blurred picture through
    // `copy` and `bloomMix`.
    static std::string fragment(VideoFilterKind kind);
    static std::string copy();
    static std::string bloomMix();
};

}  // namespace qm
