#pragma once

#include "scene/RGBAColor.h"

class QColor;

namespace qm {

// The sRGB components of an interface colour; an invalid colour gives opaque white.
RGBAColor rgbaColorFromColor(const QColor& color);

}  // namespace qm
