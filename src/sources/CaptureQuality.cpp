/*
 * Maps each capture quality to its stored name and its size cap, and looks up the quality chosen
 * for a source. 1080p is the fallback throughout, except when decoding JSON, where an unknown name
 * is an error.
 */
#include "sources/CaptureQuality.h"

#include "base/JsonCoding.h"

namespace qm {

std::string_view rawValue(CaptureQuality quality) {
    switch (quality) {
        case CaptureQuality::auto_:
            return "auto";
        case CaptureQuality::uhd4k:
            return "uhd4k";
        case CaptureQuality::hd1080:
            return "hd1080";
        case CaptureQuality::hd720:
            return "hd720";
    }
    return "hd1080";
}

std::optional<CaptureQuality> captureQualityFromRawValue(std::string_view raw) {
    // Relies on kAllCaptureQualities being complete: a quality left out of it could be written but
    // not read back.
    for (const auto quality : kAllCaptureQualities) {
        if (rawValue(quality) == raw) return quality;
    }
    return std::nullopt;
}

CaptureSizeLimit largestSize(CaptureQuality quality) {
    switch (quality) {
        case CaptureQuality::auto_:
            // Slightly above the 4K cap, yet still a limit: a 4096×2160 format fits here but not
            // under uhd4k, and 5120×2880 fits neither.
            return {4096, 2304};
        case CaptureQuality::uhd4k:
            return {3840, 2160};
        case CaptureQuality::hd1080:
            return {1920, 1080};
        case CaptureQuality::hd720:
            return {1280, 720};
    }
    return {1920, 1080};
}

CaptureQuality captureQualityFor(const std::map<std::string, CaptureQuality>& qualities,
                                 const std::string& sourceID) {
    // Uses find, so asking about a source without an entry adds none.
    const auto it = qualities.find(sourceID);
    return it != qualities.end() ? it->second : CaptureQuality::hd1080;
}

void to_json(nlohmann::json& j, CaptureQuality quality) { j = std::string(rawValue(quality)); }

void from_json(const nlohmann::json& j, CaptureQuality& quality) {
    const auto raw = j.get<std::string>();
    const auto decoded = captureQualityFromRawValue(raw);
    // An unknown name throws before the assignment and leaves the target unchanged.
    if (!decoded) throw JsonDecodeError("Unknown capture quality \"" + raw + "\"");
    quality = *decoded;
}

}  // namespace qm
