/*
 * Converts recording codecs to their stored texts and back; changing a text makes settings saved
 * under the old one read as nullopt.
 */
#include "outputs/RecordingQuality.h"

namespace qm {

std::string_view rawValue(RecordingQuality quality) {
    switch (quality) {
        case RecordingQuality::hevcHigh:
            return "High (HEVC)";
        case RecordingQuality::proRes422:
            return "ProRes 422 (editing)";
    }
    return {};
}

std::optional<RecordingQuality> recordingQualityFromRawValue(std::string_view raw) {
    // Searching through rawValue keeps both directions in step.
    for (RecordingQuality quality : allRecordingQualities) {
        if (rawValue(quality) == raw) return quality;
    }
    return std::nullopt;
}

}  // namespace qm
