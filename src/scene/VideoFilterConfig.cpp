/*
 * Builds, resolves and converts the configuration of one filter. Stored parameters are kept apart
 * from the kind's defaults, and the two are merged only when the resolved values are asked for.
 */
#include "scene/VideoFilterConfig.h"

#include "base/JsonCoding.h"
#include "scene/FiniteValues.h"

namespace qm {

VideoFilterConfig VideoFilterConfig::make(VideoFilterKind kind) {
    VideoFilterConfig config;
    config.kind = kind;
    config.params = defaults(kind);
    return config;
}

FilterParams VideoFilterConfig::resolvedParams() const {
    FilterParams values = defaults(kind);
    // A blur stored with radius 12 yields 12 in place of the default 6, and a blur with no stored
    // radius yields 6. Keys the kind does not know pass through as well.
    for (const auto& [key, value] : params) values[key] = value;
    return values;
}

bool isFinite(const VideoFilterConfig& config) {
    for (const auto& [key, value] : config.params)
        if (!isFinite(value)) return false;
    return true;
}

void to_json(Json& j, const VideoFilterConfig& config) {
    // Starting as an object makes an empty map encode as {} and not null, which matters because
    // reading requires this key.
    Json params = Json::object();
    for (const auto& [key, value] : config.params) {
        // A value JSON cannot hold is left out, so the filter falls back to the kind's default.
        if (isFinite(value)) {
            params[key] = value;
        } else {
            logRejectedNonFinite("filter parameter " + key);
        }
    }
    j = Json{{"id", config.id},
             {"kind", config.kind},
             {"enabled", config.enabled},
             {"params", std::move(params)}};
}

void from_json(const Json& j, VideoFilterConfig& config) {
    requireObject(j, "VideoFilterConfig");
    readRequired(j, "id", config.id);
    readRequired(j, "kind", config.kind);
    readRequired(j, "enabled", config.enabled);
    // The old parameters stay in place until the new map has decoded whole.
    FilterParams params;
    readRequired(j, "params", params);
    config.params = std::move(params);
}

}  // namespace qm
