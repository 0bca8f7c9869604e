#pragma once

#include <string_view>

#include "scene/LayerAnimation.h"

namespace qm {

// How a cue's move in or out is named to the operator: "None (cut)", "Fade", "Pop (scale)", ...
std::string_view moveDisplayName(LayerAnimation::Move move);

}  // namespace qm
