/*
 * Gives steady-clock time in fractional seconds; only differences between readings carry meaning.
 */
#include "base/HostClock.h"

#include <chrono>

namespace qm {

double SteadyHostClock::now() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace qm
