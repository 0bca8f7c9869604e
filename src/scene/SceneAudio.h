#pragma once

#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace qm {

// A scene's setting for one audio channel; "gain" and "muted" are both required.
struct ChannelSetting {
    float gain = 1;
    bool muted = false;
    bool operator==(const ChannelSetting&) const = default;
};

// A scene's audio settings by audio channel id.
struct SceneAudio {
    std::map<std::string, ChannelSetting> channels;
    bool operator==(const SceneAudio&) const = default;
};

bool isFinite(const ChannelSetting& setting);
bool isFinite(const SceneAudio& audio);

void to_json(nlohmann::json& j, const ChannelSetting& setting);
void from_json(const nlohmann::json& j, ChannelSetting& setting);
void to_json(nlohmann::json& j, const SceneAudio& audio);
void from_json(const nlohmann::json& j, SceneAudio& audio);

}  // namespace qm
