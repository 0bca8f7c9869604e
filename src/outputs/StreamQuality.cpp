/*
 * Converts quality settings to and from JSON, coding the resolution by name. Decoding requires all
 * four keys but does not check ranges: an fps of 0 loads, and isValid() is what refuses it later.
 */
#include "outputs/StreamQuality.h"

namespace qm {

void to_json(Json& j, StreamResolution resolution) {
    j = std::string(enumToString(kStreamResolutionNames, resolution));
}

void from_json(const Json& j, StreamResolution& resolution) {
    resolution = enumFromJson(kStreamResolutionNames, j, "StreamResolution");
}

namespace {

std::int64_t requiredInteger(const Json& j, std::string_view key) {
    auto found = j.find(key);
    // A value such as 30.0 is stored as floating point and refused, where a plain get would
    // silently truncate 30.5.
    if (found == j.end() || !found->is_number_integer()) {
        throw JsonDecodeError("Missing or non-integer key '" + std::string(key) + "'.");
    }
    return found->get<std::int64_t>();
}

}  // namespace

void to_json(Json& j, const StreamQuality& quality) {
    j = Json{{"resolution", quality.resolution},
             {"fps", quality.fps},
             {"videoBitrateKbps", quality.videoBitrateKbps},
             {"audioBitrateKbps", quality.audioBitrateKbps}};
}

void from_json(const Json& j, StreamQuality& quality) {
    requireObject(j, "StreamQuality");
    readRequired(j, "resolution", quality.resolution);
    // Fields are filled in turn, so a throw here leaves the resolution already changed.
    quality.fps = requiredInteger(j, "fps");
    quality.videoBitrateKbps = requiredInteger(j, "videoBitrateKbps");
    quality.audioBitrateKbps = requiredInteger(j, "audioBitrateKbps");
}

}  // namespace qm
