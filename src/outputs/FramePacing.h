#pragma once

namespace qm {

// Whether a frame `elapsed` seconds after the last one taken comes before `minimum`. Host times
// are large, so a spacing of exactly the minimum may come out a hair short in binary.
inline bool isTooSoon(double elapsed, double minimum) { return elapsed < minimum - 1e-9; }

}  // namespace qm
