#pragma once

#include <QColor>

#include "outputs/StreamStatusText.h"

namespace qm {

// The theme colour of a destination's status dot.
QColor streamDotQColor(StreamDotColor dot);

}  // namespace qm
