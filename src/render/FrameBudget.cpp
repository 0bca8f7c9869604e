#include "render/FrameBudget.h"

#include <algorithm>

namespace qm {

void FrameBudget::record(double seconds) {
    if (seconds > kInterval) {
        level_ = std::min(level_ + 1, kMaxLevel);
        calmTicks_ = 0;
        return;
    }
    if (seconds >= kInterval * kCalmShare || level_ == 0) {
        calmTicks_ = 0;
        return;
    }
    if (++calmTicks_ >= kCalmTicksToRecover) {
        --level_;
        calmTicks_ = 0;
    }
}

bool FrameBudget::drawsMonitorsOn(int tick) const {
    // Levels 2 and 3: every second and every fourth tick (30 and 15 of 60 a second).
    const int every = level_ >= 3 ? 4 : level_ == 2 ? 2 : 1;
    return tick % every == 0;
}

}  // namespace qm
