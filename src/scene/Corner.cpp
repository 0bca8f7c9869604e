/*
 * Maps corners to and from their text names through one shared table, and computes where a layer's
 * centre goes for each.
 */
#include "scene/Corner.h"

#include "base/JsonCoding.h"

namespace qm {

namespace {
constexpr EnumTable<Corner, 4> kCornerNames = {{{Corner::topLeft, "topLeft"},
                                                {Corner::topRight, "topRight"},
                                                {Corner::bottomLeft, "bottomLeft"},
                                                {Corner::bottomRight, "bottomRight"}}};
}  // namespace

std::string_view rawValue(Corner corner) { return enumToString(kCornerNames, corner); }

std::optional<Corner> cornerFromRawValue(std::string_view text) {
    return enumFromString(kCornerNames, text);
}

// One `d` serves both axes, and y grows downwards: extent 0.3 and margin 0.02 give d = 0.16, so
// topRight is (0.84, 0.16).
Point snapCenter(Corner corner, double extent, double margin) {
    const double d = (extent + margin) / 2;
    switch (corner) {
        case Corner::topLeft:
            return {d, d};
        case Corner::topRight:
            return {1 - d, d};
        case Corner::bottomLeft:
            return {d, 1 - d};
        case Corner::bottomRight:
            return {1 - d, 1 - d};
    }
    // Reached only when `corner` holds none of the four enumerators.
    return {d, d};
}

}  // namespace qm
