/*
 * Turns filter kinds and parameter values into the words, symbol names and numbers the mixer
 * shows. Values are brought into the row's range first, then formatted by unit, with a few keys
 * treated apart within their unit.
 */
#include "ui/mixer/FilterTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qm {

namespace {

std::string formatted(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Truncated toward zero after a nudge, so a stored 0.29 (0.28999… × 100) reads 29.
long long wholeNumber(double value) { return static_cast<long long>(std::trunc(value + 1e-9)); }

}  // namespace

std::string filterKindTitle(AudioFilterKind kind) {
    switch (kind) {
        case AudioFilterKind::eq:
            return "Equaliser";
        case AudioFilterKind::compressor:
            return "Compressor";
        case AudioFilterKind::limiter:
            return "Limiter";
        case AudioFilterKind::gate:
            return "Noise gate";
        case AudioFilterKind::noiseReduction:
            return "Noise reduction";
    }
    // No default label above, so a compiler that checks enum switches can point out a kind without
    // a case; a value outside the enumerators gives an empty string.
    return {};
}

std::string filterKindSymbol(AudioFilterKind kind) {
    switch (kind) {
        case AudioFilterKind::eq:
            return "slider.vertical.3";
        case AudioFilterKind::compressor:
            return "waveform.path.ecg";
        case AudioFilterKind::limiter:
            return "arrow.down.to.line.compact";
        case AudioFilterKind::gate:
            return "door.left.hand.closed";
        case AudioFilterKind::noiseReduction:
            return "wind";
    }
    return {};
}

std::string filterValueText(const FilterParam& row, double value) {
    // NaN would pass through clamp and has no defined conversion to an integer, so the row's
    // default replaces it.
    const double v = std::isnan(value) ? row.def : std::clamp(value, row.min, row.max);
    if (row.unit == "Hz") {
        // The lowest half hertz of this key reads as switched off: with a minimum of 20, 20.5 is
        // "off" and 20.6 is "20 Hz".
        if (row.key == "hpfHz" && v <= row.min + 0.5) return "off";
        return std::to_string(wholeNumber(v)) + " Hz";
    }
    if (row.unit == "dB") {
        // These keys read in whole decibels; the others carry a sign and one decimal, so 3 reads
        // "+3.0 dB".
        if (row.key == "threshold" || row.key == "ceilingDb" || row.key == "rangeDb")
            return formatted("%.0f dB", v);
        return formatted("%+.1f dB", v);
    }
    if (row.unit == "ms") {
        // Short times keep a decimal: 2.5 reads "2.5 ms", while 12.7 reads "12 ms".
        if (v < 10) return formatted("%.1f ms", v);
        return std::to_string(wholeNumber(v)) + " ms";
    }
    if (row.unit == "x") return formatted("%.1f:1", v);
    if (row.unit == "%") return std::to_string(wholeNumber(v * 100)) + "%";
    return formatted("%.2f", v);
}

}  // namespace qm
