#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace qm {

// The codec of program and isolated video recordings. The raw value is what the interface shows
// and the user defaults store.
enum class RecordingQuality { hevcHigh, proRes422 };

inline constexpr std::array<RecordingQuality, 2> allRecordingQualities = {
    RecordingQuality::hevcHigh, RecordingQuality::proRes422};

std::string_view rawValue(RecordingQuality quality);
std::optional<RecordingQuality> recordingQualityFromRawValue(std::string_view raw);

}  // namespace qm
