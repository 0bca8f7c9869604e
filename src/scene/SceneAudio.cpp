/*
 * Converts a scene's channel settings to and from JSON and checks their gains for finite values.
 */
#include "scene/SceneAudio.h"

#include <algorithm>

#include "base/JsonCoding.h"
#include "scene/FiniteValues.h"
#include "scene/SceneJson.h"

namespace qm {

bool isFinite(const ChannelSetting& setting) { return isFinite(setting.gain); }

bool isFinite(const SceneAudio& audio) {
    return std::all_of(audio.channels.begin(), audio.channels.end(),
                       [](const auto& entry) { return isFinite(entry.second); });
}

void to_json(Json& j, const ChannelSetting& setting) {
    float gain = setting.gain;
    // Works on a copy because the setting is const; a NaN gain is written as 1, with the muted
    // flag unchanged.
    repairNonFinite(gain, ChannelSetting{}.gain, "channel gain");
    j = Json{{"gain", floatJson(gain)}, {"muted", setting.muted}};
}

void from_json(const Json& j, ChannelSetting& setting) {
    requireObject(j, "ChannelSetting");
    readRequiredFloat(j, "gain", setting.gain);
    readRequired(j, "muted", setting.muted);
}

void to_json(Json& j, const SceneAudio& audio) {
    // Starting from an object makes a scene without channels write {} and not null.
    Json channels = Json::object();
    for (const auto& [id, setting] : audio.channels) channels[id] = setting;
    j = Json{{"channels", std::move(channels)}};
}

void from_json(const Json& j, SceneAudio& audio) {
    requireObject(j, "SceneAudio");
    // Drops channels already held, so a missing key gives an empty map.
    audio = SceneAudio{};
    readLenient(j, "channels", audio.channels);
}

}  // namespace qm
