#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "base/Geometry.h"

namespace qm {

enum class Corner { topLeft, topRight, bottomLeft, bottomRight };

inline constexpr std::array<Corner, 4> kAllCorners = {Corner::topLeft, Corner::topRight,
                                                      Corner::bottomLeft, Corner::bottomRight};

std::string_view rawValue(Corner corner);
std::optional<Corner> cornerFromRawValue(std::string_view text);

// The centre at which a layer of extent `extent` sits in `corner` with `margin` to the canvas
// edges (both fractions of the canvas).
Point snapCenter(Corner corner, double extent, double margin);

}  // namespace qm
