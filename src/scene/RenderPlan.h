#pragma once

#include <vector>

#include "scene/RenderLayer.h"

namespace qm {

// The layers one canvas draws in one frame, bottom first.
struct RenderPlan {
    std::vector<RenderLayer> layers;
};

}  // namespace qm
