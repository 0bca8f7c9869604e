#pragma once

#include <array>
#include <cstdint>

#include "base/JsonCoding.h"

namespace qm {

// Encoded picture size of a destination; `source` means the canvas's own size.
enum class StreamResolution { source, p1080, p720 };

inline constexpr EnumTable<StreamResolution, 3> kStreamResolutionNames = {{
    {StreamResolution::source, "source"},
    {StreamResolution::p1080, "p1080"},
    {StreamResolution::p720, "p720"},
}};

// Size, frame rate and bit rates (1 kbit = 1000 bits) of a destination; the defaults are those
// of a new destination.
struct StreamQuality {
    StreamResolution resolution = StreamResolution::p1080;
    std::int64_t fps = 30;
    std::int64_t videoBitrateKbps = 6000;
    std::int64_t audioBitrateKbps = 160;
    bool operator==(const StreamQuality&) const = default;

    // A frame rate or bit rate of zero or less cannot be encoded (a hand-edited file).
    bool isValid() const { return fps > 0 && videoBitrateKbps > 0 && audioBitrateKbps > 0; }
};

void to_json(Json& j, StreamResolution resolution);
void from_json(const Json& j, StreamResolution& resolution);
void to_json(Json& j, const StreamQuality& quality);
void from_json(const Json& j, StreamQuality& quality);

}  // namespace qm
