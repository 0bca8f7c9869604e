#pragma once

#include <optional>

#include "scene/CornerPin.h"
#include "scene/LayerState.h"
#include "scene/RenderLayer.h"

namespace qm {

// The four corners of an undistorted layer image, the stand-in for a missing pin.
inline constexpr CornerPin kIdentityCornerPin{{0, 0}, {1, 0}, {0, 1}, {1, 1}};

// A layer between `a` (t = 0) and `b` (t = 1): geometry, crop, framing and shadow linear in t;
// identity, filters and keying from b; fill on; no mask. A flip change narrows the flipped axis
// to nothing at t = 0.5, where the flag switches, so the layer opens again mirrored.
RenderLayer interpolateLayer(const LayerState& a, const LayerState& b, float t);

// Each corner linear in t; a missing pin counts as the identity pin; none when both are missing.
std::optional<CornerPin> interpolateCornerPin(const std::optional<CornerPin>& a,
                                              const std::optional<CornerPin>& b, float t);

}  // namespace qm
