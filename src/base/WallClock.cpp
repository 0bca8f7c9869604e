#include "base/WallClock.h"

#include "base/ReferenceDate.h"

namespace qm {

double SystemWallClock::now() const { return referenceDateNow(); }

}  // namespace qm
