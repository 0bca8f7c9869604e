#pragma once

#include <chrono>

namespace qm {

// Stored dates are seconds since 2001-01-01T00:00:00Z.
inline constexpr double kReferenceDateUnixOffset = 978307200.0;

double secondsSinceReferenceDate(std::chrono::system_clock::time_point time);
std::chrono::system_clock::time_point timeFromReferenceDate(double seconds);
double referenceDateNow();

}  // namespace qm
