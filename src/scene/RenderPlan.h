#pragma once

#include <iterator>
#include <vector>

#include "scene/RenderLayer.h"

namespace qm {

// The layers one canvas draws in one frame, bottom first.
struct RenderPlan {
    std::vector<RenderLayer> layers;

    bool operator==(const RenderPlan&) const = default;
};

// Moves `more` onto the top of `layers`.
inline void appendLayers(std::vector<RenderLayer>& layers, std::vector<RenderLayer>&& more) {
    layers.insert(layers.end(), std::make_move_iterator(more.begin()),
                  std::make_move_iterator(more.end()));
}

}  // namespace qm
