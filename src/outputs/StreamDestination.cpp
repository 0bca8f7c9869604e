/*
 * Converts saved destinations to and from JSON and caps their quality at the platform's limits.
 * Decoding throws when the name or server URL is missing or not a string. The two optional fields
 * are written only when set, so an absent value survives a round trip as absent.
 */
#include "outputs/StreamDestination.h"

#include <algorithm>

namespace qm {

void StreamDestination::clampToPlatformLimits() {
    // A platform with no bit rate maximum leaves the chosen rate alone; the frame rate is capped
    // either way.
    if (auto maxBitrate = maxVideoBitrateKbps(platform)) {
        quality.videoBitrateKbps = std::min(quality.videoBitrateKbps, *maxBitrate);
    }
    quality.fps = std::min(quality.fps, maxFps(platform));
}

void to_json(Json& j, StreamCanvas canvas) {
    j = std::string(enumToString(kStreamCanvasNames, canvas));
}

void from_json(const Json& j, StreamCanvas& canvas) {
    canvas = enumFromJson(kStreamCanvasNames, j, "StreamCanvas");
}

namespace {

std::string requiredString(const Json& j, std::string_view key) {
    auto found = j.find(key);
    if (found == j.end() || !found->is_string()) {
        throw JsonDecodeError("Missing or non-string key '" + std::string(key) + "'.");
    }
    return found->get<std::string>();
}

}  // namespace

void to_json(Json& j, const StreamDestination& d) {
    j = Json{{"id", d.id},
             {"name", d.name},
             {"platform", d.platform},
             {"serverURL", d.serverURL},
             {"quality", d.quality}};
    if (d.bandwidthTest) j["bandwidthTest"] = *d.bandwidthTest;
    if (d.canvas) j["canvas"] = *d.canvas;
}

void from_json(const Json& j, StreamDestination& d) {
    requireObject(j, "StreamDestination");
    readRequired(j, "id", d.id);
    d.name = requiredString(j, "name");
    readRequired(j, "platform", d.platform);
    d.serverURL = requiredString(j, "serverURL");
    readRequired(j, "quality", d.quality);
    // Cleared first so that decoding into a reused object keeps no old value. An absent key and an
    // explicit null both leave it unset; any other non-boolean, such as 1, throws.
    d.bandwidthTest.reset();
    if (auto found = j.find("bandwidthTest"); found != j.end() && !found->is_null()) {
        if (!found->is_boolean()) throw JsonDecodeError("Invalid value for key 'bandwidthTest'.");
        d.bandwidthTest = found->get<bool>();
    }
    d.canvas.reset();
    readLenient(j, "canvas", d.canvas);
}

}  // namespace qm
