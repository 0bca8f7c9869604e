#pragma once

#include <array>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

// The largest size a camera or screen source captures at. `auto_` is a cap as well.
enum class CaptureQuality { auto_, uhd4k, hd1080, hd720 };

inline constexpr std::array<CaptureQuality, 4> kAllCaptureQualities = {
    CaptureQuality::auto_, CaptureQuality::uhd4k, CaptureQuality::hd1080, CaptureQuality::hd720};

struct CaptureSizeLimit {
    int width;
    int height;
};

// "auto", "uhd4k", "hd1080", "hd720"; also the stored form.
std::string_view rawValue(CaptureQuality quality);
std::optional<CaptureQuality> captureQualityFromRawValue(std::string_view raw);
CaptureSizeLimit largestSize(CaptureQuality quality);

// A source's capture quality, 1080p when none was chosen.
CaptureQuality captureQualityFor(const std::map<std::string, CaptureQuality>& qualities,
                                 const std::string& sourceID);

// Coded as the raw value; an unknown raw value fails to decode.
void to_json(nlohmann::json& j, CaptureQuality quality);
void from_json(const nlohmann::json& j, CaptureQuality& quality);

}  // namespace qm
