#pragma once

#include <QString>

namespace qm {

// The builder's numbers, in the C locale whatever the system's: "%.1fs", "%.2fs", "%lld", whole
// degrees and whole percent with the fraction dropped.
QString seconds1(double seconds);
QString seconds2(double seconds);
QString countText(long long n);
QString truncatedDegrees(double degrees);
QString truncatedPercent(double fraction);

}  // namespace qm
