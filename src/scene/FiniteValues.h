#pragma once

#include <cmath>
#include <string_view>

#include "base/Geometry.h"

namespace qm {

// JSON cannot hold an infinite or NaN number, so one such value in a record would make the
// whole file that stores it unwritable. Editors refuse them where a record is changed
// (`assignIfFinite`); encoders replace any that slipped through with the field's default.
inline bool isFinite(double value) { return std::isfinite(value); }
inline bool isFinite(const Point& p) { return isFinite(p.x) && isFinite(p.y); }
inline bool isFinite(const Size& s) { return isFinite(s.width) && isFinite(s.height); }
inline bool isFinite(const Rect& r) { return isFinite(r.origin) && isFinite(r.size); }

void logRejectedNonFinite(std::string_view what);

// Stores `value` in `field` when every number in it is finite; otherwise keeps the old value,
// logs one line naming `what` and returns false.
template <class T>
bool assignIfFinite(T& field, const T& value, std::string_view what) {
    if (!isFinite(value)) {
        logRejectedNonFinite(what);
        return false;
    }
    field = value;
    return true;
}

// Used by encoders: replaces a non-finite `field` with `fallback`, logging `what`.
template <class T>
void repairNonFinite(T& field, const T& fallback, std::string_view what) {
    if (isFinite(field)) return;
    logRejectedNonFinite(what);
    field = fallback;
}

}  // namespace qm
