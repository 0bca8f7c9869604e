#pragma once

#include <memory>
#include <optional>
#include <string>

#include "audio/MonitorMix.h"
#include "base/JsonCoding.h"
#include "platform/audio/AudioOutputDevice.h"
#include "platform/audio/AudioPlaybackStream.h"

namespace qm {

// One listening output: the monitor mix of every channel on its own playback stream and device,
// at its own volume. Owned by the engine; main thread, except what its mix's thread reads.
struct MonitorBus {
    std::string id;
    std::string name;
    std::optional<AudioOutputDevice> device;  // bound now; none while unchosen or absent
    std::optional<std::string> savedUID;      // the operator's choice; survives absence
    float gain = 1.0f;
    bool muted = false;
    MonitorMix mix;
    std::unique_ptr<AudioPlaybackStream> playback;  // made at the first start

    float volume() const { return muted ? 0.0f : gain; }
};

// A bus as stored; every key is required but "deviceUID".
struct MonitorOutputData {
    std::string id;
    std::string name;
    std::optional<std::string> deviceUID;
    float gain = 1.0f;
    bool muted = false;
    bool operator==(const MonitorOutputData&) const = default;
};

void to_json(Json& j, const MonitorOutputData& data);
void from_json(const Json& j, MonitorOutputData& data);
bool monitorOutputListDecodes(const Json& j);

// A bus's published row.
struct MonitorInfo {
    std::string id;
    std::string name;
    float gain = 1.0f;
    bool muted = false;
    std::optional<std::string> deviceUID;
    bool removable = false;
    bool connected = false;
    bool operator==(const MonitorInfo&) const = default;
};

}  // namespace qm
