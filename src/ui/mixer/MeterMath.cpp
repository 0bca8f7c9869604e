/*
 * Turns linear levels into what the meters draw: decibels first, then a share of the track, a
 * colour zone, a height or a readout.
 */
#include "ui/mixer/MeterMath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qm {

float meterDB(float level) { return level > 0.0001f ? 20.0f * std::log10(level) : -70.0f; }

// -18 dB gives 0.7.
float meterFraction(float dB) { return std::clamp((dB + 60.0f) / 60.0f, 0.0f, 1.0f); }

MeterZone meterZone(float dB) {
    if (dB > -6.0f) return MeterZone::red;
    if (dB > -18.0f) return MeterZone::yellow;
    return MeterZone::green;
}

double markY(double mark, double height) {
    // Heights count downwards, hence the inversion: -30 dB on a height of 200 lies at 100.
    return height * (1.0 - std::clamp((mark + 60.0) / 60.0, 0.0, 1.0));
}

std::vector<ScaleLabel> scaleLabels(double height) {
    std::vector<ScaleLabel> labels;
    for (int mark : meterMarks) labels.push_back({std::to_string(mark), markY(mark, height)});
    labels.push_back({"-inf", height - 2, true});
    return labels;
}

PeakReadout peakReadout(float peak) {
    PeakReadout readout;
    readout.clip = peak >= 0.95f;
    // The marker outlasts the number: a peak of 0.002, about -54 dB, still has a marker at 0.1
    // while the text already shows minus infinity.
    if (peak > 0.001f) readout.markerAt = meterFraction(20.0f * std::log10(peak));
    if (peak > 0.0025f) {
        char text[32];
        std::snprintf(text, sizeof text, "%.0f", double(20.0f * std::log10(peak)));
        readout.text = text;
    } else {
        readout.text = "\u2212\u221E";
    }
    return readout;
}

double peakMarkerX(float markerAt, double width) {
    // At full scale on a width of 100 the marker starts at 98.
    return std::min(width * double(markerAt), width - 2.0);
}

}  // namespace qm
