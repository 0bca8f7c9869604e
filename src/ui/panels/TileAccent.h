#pragma once

#include <QColor>

#include "app/TileLook.h"

namespace qm {

// The shade of a tile's accent: the theme's named colour, or the operator's own colour.
QColor tileAccent(const TileColor& color);

}  // namespace qm
