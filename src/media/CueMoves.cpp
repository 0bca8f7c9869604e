/*
 * Gives each move a fixed label; the views point at string literals, so callers may keep them
 * without copying.
 */
#include "media/CueMoves.h"

namespace qm {

std::string_view moveDisplayName(LayerAnimation::Move move) {
    using Move = LayerAnimation::Move;
    switch (move) {
        case Move::none:
            return "None (cut)";
        case Move::fade:
            return "Fade";
        case Move::pop:
            return "Pop (scale)";
        case Move::slideLeft:
            return "Slide from left";
        case Move::slideRight:
            return "Slide from right";
        case Move::slideTop:
            return "Slide from top";
        case Move::slideBottom:
            return "Slide from bottom";
    }
    // Reached only by a value outside the enumerators, which gets an empty view.
    return {};
}

}  // namespace qm
