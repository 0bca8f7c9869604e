/*
 * Builds filter settings, fills them out with their kind's defaults and converts them to and from
 * JSON. Stored parameters may be partial, because resolvedParams supplies the rest before a block
 * sees them.
 */
#include "audio/dsp/AudioFilterConfig.h"

namespace qm {

AudioFilterConfig AudioFilterConfig::make(AudioFilterKind kind) {
    return {Uuid::generate(), kind, true, defaultParams(kind)};
}

FilterParams resolvedParams(const AudioFilterConfig& config) {
    FilterParams params = defaultParams(config.kind);
    for (const auto& [key, value] : config.params) params[key] = value;
    return params;
}

void to_json(Json& j, const AudioFilterConfig& config) {
    // Starting from an explicit object makes an empty map encode as {}; a null would be rejected
    // by from_json.
    Json params = Json::object();
    for (const auto& [key, value] : config.params) params[key] = value;
    j = Json{
        {"id", config.id}, {"kind", config.kind}, {"enabled", config.enabled}, {"params", params}};
}

// Fields are written as they decode, so a throw can leave `config` partly overwritten.
void from_json(const Json& j, AudioFilterConfig& config) {
    requireObject(j, "AudioFilterConfig");
    readRequired(j, "id", config.id);
    readRequired(j, "kind", config.kind);
    // An absent key becomes a null value, which fails the same boolean test as a wrongly typed
    // one.
    const Json& enabled = j.contains("enabled") ? j.at("enabled") : Json();
    if (!enabled.is_boolean()) throw JsonDecodeError("Missing or invalid key 'enabled'.");
    config.enabled = enabled.get<bool>();
    if (!j.contains("params") || !j.at("params").is_object()) {
        throw JsonDecodeError("Missing or invalid key 'params'.");
    }
    config.params.clear();
    for (const auto& [key, value] : j.at("params").items()) {
        if (!value.is_number()) throw JsonDecodeError("Invalid value for parameter '" + key + "'.");
        config.params[key] = value.get<double>();
    }
}

}  // namespace qm
