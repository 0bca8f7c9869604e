/*
 * Splits the number parsed by rgbFromHex into its three bytes: 0xFF8000 gives red 255, green 128
 * and blue 0.
 */
#include "ui/kit/HexColor.h"

#include "base/HexColor.h"

namespace qm {

std::optional<QColor> colorFromHex(std::string_view text) {
    const auto rgb = rgbFromHex(text);
    if (!rgb) return std::nullopt;
    return QColor::fromRgb(int((*rgb >> 16) & 0xFF), int((*rgb >> 8) & 0xFF), int(*rgb & 0xFF));
}

}  // namespace qm
