#pragma once

#include "base/Geometry.h"

namespace qm {

// Shrinks one side of a layer box so that it has the aspect of a w × h source on a canvas of
// aspect `canvasAspect`; the other side and the centre stay. Unchanged when w or h is not
// positive.
Size fitBoxToSourceAspect(Size box, double w, double h, float canvasAspect);

}  // namespace qm
