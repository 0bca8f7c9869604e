/*
 * Measured times and disk capacity become whole numbers here, with -1 or no value where there is
 * nothing to measure.
 */
#include "app/StatusStats.h"

#include <algorithm>
#include <cmath>

namespace qm::status_figures {

int roundedFPS(double measured) { return int(std::lround(measured)); }

int recordingSeconds(double now, double recordStart, double pausedTotal,
                     std::optional<double> pauseBegan) {
    // A running pause counts up to now: started at 40, now 100, 10 paused earlier and a pause
    // since 95 give 100 - 40 - 15 = 45.
    const double paused = pausedTotal + (pauseBegan ? now - *pauseBegan : 0);
    return int(std::trunc(now - recordStart - paused));
}

int liveSeconds(std::optional<double> liveSince, double now) {
    if (!liveSince) return -1;
    return int(std::trunc(now - *liveSince));
}

std::optional<int> diskFreePercent(const std::optional<VolumeCapacity>& capacity) {
    // Also keeps the divisor below from being zero.
    if (!capacity || !capacity->total || *capacity->total < 1) return std::nullopt;
    const double ratio = capacity->available.value_or(0) / *capacity->total;
    if (ratio >= 1) return 100;
    return int(std::lround(std::max(0.0, ratio) * 100));
}

}  // namespace qm::status_figures
