#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "base/Geometry.h"

namespace qm {

// JSON cannot hold an infinite or NaN number, so one such value in a record would make the
// whole file that stores it unwritable. Editors refuse them where a record is changed
// (`assignIfFinite`); encoders replace any that slipped through with the field's default.
inline bool isFinite(double value) { return std::isfinite(value); }
inline bool isFinite(const Point& p) { return isFinite(p.x) && isFinite(p.y); }
inline bool isFinite(const Size& s) { return isFinite(s.width) && isFinite(s.height); }
inline bool isFinite(const Rect& r) { return isFinite(r.origin) && isFinite(r.size); }
template <class T>
bool isFinite(const std::vector<T>& values) {
    return std::all_of(values.begin(), values.end(), [](const T& v) { return isFinite(v); });
}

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

// For edit commands: true when every number in `values` is finite; otherwise logs one line
// naming `what`, and the command keeps the old values.
template <class... T>
bool acceptFinite(std::string_view what, const T&... values) {
    if ((isFinite(values) && ...)) return true;
    logRejectedNonFinite(what);
    return false;
}

// Used by encoders: replaces a non-finite `field` with `fallback`, logging `what`.
template <class T>
void repairNonFinite(T& field, const T& fallback, std::string_view what) {
    if (isFinite(field)) return;
    logRejectedNonFinite(what);
    field = fallback;
}

// Used by encoders: `value` when finite, else `fallback`.
template <class T>
T finiteOr(const T& value, const T& fallback, std::string_view what) {
    T out = value;
    repairNonFinite(out, fallback, what);
    return out;
}

// Used by encoders of optional numbers: a non-finite one is written as absent.
inline std::optional<double> finiteOrAbsent(std::optional<double> value, std::string_view what) {
    if (!value || isFinite(*value)) return value;
    logRejectedNonFinite(what);
    return std::nullopt;
}

}  // namespace qm
