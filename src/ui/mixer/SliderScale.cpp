/*
 * Converts between real values and whole slider positions, and formats a gain as decibel text.
 */
#include "ui/mixer/SliderScale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qm {

SliderScale SliderScale::perUnit(double min, double max) {
    // A range of 0 to 2 gets 2000 steps; at least one step remains, since `value` divides by the
    // count.
    return {min, max, std::max(1, int(std::lround((max - min) * 1000)))};
}

SliderScale SliderScale::overRange(double min, double max) { return {min, max, 1000}; }

int SliderScale::position(double value) const {
    if (std::isnan(value) || max <= min) return 0;
    const double share = std::clamp((value - min) / (max - min), 0.0, 1.0);
    return int(std::lround(share * steps));
}

double SliderScale::value(int position) const {
    const int clamped = std::clamp(position, 0, steps);
    // The top position returns `max` itself, free of rounding error.
    if (clamped == steps) return max;
    return min + (max - min) * double(clamped) / steps;
}

std::string gainReadout(float gain) {
    // Written as a negation so that NaN lands here too. Above it, 0.5 gives about -6.02 and reads
    // "-6 dB", while 1 reads "+0 dB".
    if (!(gain > 0.001f)) return "\u2212\u221E";
    char text[32];
    std::snprintf(text, sizeof text, "%+.0f dB", double(20.0f * std::log10(gain)));
    return text;
}

}  // namespace qm
