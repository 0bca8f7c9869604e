/*
 * Brings a colour given in another model, such as HSV, to RGB before reading its components as
 * fractions, so 255 becomes 1.0.
 */
#include "sources/RGBAColorConversion.h"

#include <QColor>

namespace qm {

RGBAColor rgbaColorFromColor(const QColor& color) {
    if (!color.isValid()) return RGBAColor{1, 1, 1, 1};
    const QColor srgb = color.toRgb();
    return RGBAColor{srgb.redF(), srgb.greenF(), srgb.blueF(), srgb.alphaF()};
}

}  // namespace qm
