/*
 * Holds the parameter tables of the filter kinds and derives default values and JSON names from
 * the kind. The tables feed defaultParams, on which resolvedParams builds the complete set given
 * to a block. The blocks look values up by the same key strings, so a key renamed here must be
 * renamed there too.
 */
#include "audio/dsp/AudioFilterKind.h"

#include <array>

namespace qm {

std::span<const AudioFilterKind> allAudioFilterKinds() {
    // Static storage keeps the returned span valid after the call.
    static constexpr std::array kinds{AudioFilterKind::eq, AudioFilterKind::compressor,
                                      AudioFilterKind::limiter, AudioFilterKind::gate,
                                      AudioFilterKind::noiseReduction};
    return kinds;
}

// The tables are built once, on the first call, and live until the program ends, so callers may
// keep the reference.
const std::vector<FilterParam>& paramSpecs(AudioFilterKind kind) {
    // Columns are key, label, min, max, default, unit and log. With these defaults EQDSP bypasses
    // its four sections: the gains are 0 and 20 Hz is under its high-pass limit.
    static const std::vector<FilterParam> eq{
        {"hpfHz", "High-pass", 20, 400, 20, "Hz", true},
        {"lowGain", "Low", -12, 12, 0, "dB", false},
        {"midHz", "Mid freq", 200, 6000, 1000, "Hz", true},
        {"midGain", "Mid", -12, 12, 0, "dB", false},
        {"midQ", "Mid width", 0.3, 3, 1, "", false},
        {"highGain", "High", -12, 12, 0, "dB", false},
    };
    // CompressorDSP::update repeats these defaults as fallbacks for absent keys, so change both
    // together; the other kinds' blocks do the same.
    static const std::vector<FilterParam> compressor{
        {"threshold", "Threshold", -60, 0, -18, "dB", false},
        {"ratio", "Ratio", 1, 20, 3, "x", false},
        {"attackMs", "Attack", 0.1, 100, 10, "ms", true},
        {"releaseMs", "Release", 10, 1000, 120, "ms", true},
        {"makeupDb", "Make-up gain", 0, 24, 0, "dB", false},
    };
    static const std::vector<FilterParam> limiter{
        {"ceilingDb", "Ceiling", -24, 0, -1, "dB", false},
        {"releaseMs", "Release", 10, 500, 80, "ms", true},
    };
    static const std::vector<FilterParam> gate{
        {"threshold", "Threshold", -80, 0, -45, "dB", false},
        {"rangeDb", "Range", 0, 80, 60, "dB", false},
        {"attackMs", "Attack", 0.1, 50, 2, "ms", true},
        {"holdMs", "Hold", 0, 500, 80, "ms", false},
        {"releaseMs", "Release", 10, 1000, 150, "ms", true},
    };
    // The unit is a percent sign but the values are fractions: 0.7 reaches the block as 0.7.
    static const std::vector<FilterParam> noiseReduction{
        {"strength", "Strength", 0, 1, 0.7, "%", false},
        {"smoothing", "Smoothing", 0, 1, 0.5, "%", false},
    };
    switch (kind) {
        case AudioFilterKind::eq:
            return eq;
        case AudioFilterKind::compressor:
            return compressor;
        case AudioFilterKind::limiter:
            return limiter;
        case AudioFilterKind::gate:
            return gate;
        case AudioFilterKind::noiseReduction:
            return noiseReduction;
    }
    return eq;
}

FilterParams defaultParams(AudioFilterKind kind) {
    FilterParams params;
    for (const auto& row : paramSpecs(kind)) params[row.key] = row.def;
    return params;
}

void to_json(Json& j, AudioFilterKind kind) {
    j = std::string(enumToString(audioFilterKindNames, kind));
}

void from_json(const Json& j, AudioFilterKind& kind) {
    kind = enumFromJson(audioFilterKindNames, j, "AudioFilterKind");
}

}  // namespace qm
