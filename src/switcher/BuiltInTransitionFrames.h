#pragma once

#include <vector>

#include "scene/MixerScene.h"
#include "scene/RenderLayer.h"

namespace qm {

// One frame of each moving built-in transition at eased progress p, bottom first.
std::vector<RenderLayer> slideFrame(const MixerScene& from, const MixerScene& to, float p,
                                    double now);
std::vector<RenderLayer> shrinkToCornerFrame(const MixerScene& from, const MixerScene& to, float p,
                                             double now);
// Layers that both scenes show (by source) morph; the others fade, moving with their group.
std::vector<RenderLayer> matchMoveFrame(const MixerScene& from, const MixerScene& to, float p);

}  // namespace qm
