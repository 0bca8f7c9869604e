/*
 * Computes progress and end time of a fired run, which either plays straight through or runs to
 * its hold point, waits, and continues from the release time.
 */
#include "switcher/FiredTransitionRun.h"

#include <algorithm>

namespace qm {

std::optional<double> FiredTransitionRun::endTime() const {
    const double d = custom.duration;
    if (!holdAt) return startTime + d;
    if (!releaseTime) return std::nullopt;
    // Held at 0.4 of a 2 s run, it ends 1.2 s after the release.
    return *releaseTime + (1 - *holdAt) * d;
}

float FiredTransitionRun::progress(double now) const {
    const double d = custom.duration;
    if (!(d > 0)) return 1;
    if (!holdAt) return static_cast<float>(std::min((now - startTime) / d, 1.0));
    if (!releaseTime) return static_cast<float>(std::min((now - startTime) / d, *holdAt));
    return static_cast<float>(std::min(*holdAt + (now - *releaseTime) / d, 1.0));
}

}  // namespace qm
