#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace qm {

// The meters' drawing rules: levels are linear amplitudes (1.0 = full scale), shown from -60 dB
// to 0 dB, linear in decibels.

enum class MeterZone { green, yellow, red };

// 20 log10(level) in single precision; -70 at or below 0.0001.
float meterDB(float level);
// The filled share of the track for `dB`, 0 at -60 dB and below, 1 at 0 dB and above.
float meterFraction(float dB);
// Red above -6 dB, yellow above -18 dB, green otherwise.
MeterZone meterZone(float dB);

// The scale's marks in dB, top to bottom; the grid lines use all but the first.
inline constexpr std::array<int, 10> meterMarks{0, -6, -12, -18, -24, -30, -36, -42, -48, -54};
// The height of `mark` from the top edge of a vertical drawing `height` high.
double markY(double mark, double height);

// The scale's labels: each mark's number at its height, then "-inf" (tertiary) 2 above the foot.
struct ScaleLabel {
    std::string text;
    double y = 0;
    bool tertiary = false;
    bool operator==(const ScaleLabel&) const = default;
};
std::vector<ScaleLabel> scaleLabels(double height);

// A channel's falling peak, as its marker and readout show it.
struct PeakReadout {
    bool clip = false;              // at or above 0.95
    std::optional<float> markerAt;  // the marker's share of the track; none at or below 0.001
    std::string text;               // "%.0f" of its dB, or "−∞" at or below 0.0025
    bool operator==(const PeakReadout&) const = default;
};
PeakReadout peakReadout(float peak);
// The left edge of a 2-point marker on a track `width` wide, its right edge kept on the track.
double peakMarkerX(float markerAt, double width);

}  // namespace qm
