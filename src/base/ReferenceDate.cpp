/*
 * Converts between system clock times and reference-date seconds by shifting the Unix epoch by a
 * constant.
 */
#include "base/ReferenceDate.h"

namespace qm {

double secondsSinceReferenceDate(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    // Unix second 978307260 gives 60.0, and times before the reference date come out negative.
    return duration<double>(time.time_since_epoch()).count() - kReferenceDateUnixOffset;
}

std::chrono::system_clock::time_point timeFromReferenceDate(double seconds) {
    using namespace std::chrono;
    return system_clock::time_point(duration_cast<system_clock::duration>(
        duration<double>(seconds + kReferenceDateUnixOffset)));
}

double referenceDateNow() { return secondsSinceReferenceDate(std::chrono::system_clock::now()); }

}  // namespace qm
