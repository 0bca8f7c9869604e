#pragma once

#include <map>
#include <optional>
#include <string>

#include "base/JsonCoding.h"

namespace qm {

// The saved routing of one channel. Decoding requires every key but "monitor" (absent: true) and
// "name".
struct ChannelRouting {
    float level = 1.0f;
    bool air = true;
    bool cue = false;
    bool monitor = true;
    bool afv = false;
    std::optional<std::string> name;
    bool operator==(const ChannelRouting&) const = default;
};

void to_json(Json& j, const ChannelRouting& routing);
void from_json(const Json& j, ChannelRouting& routing);

// Channel id → routing, as stored: one object whose members are the channel ids. Throws
// `JsonDecodeError` when any entry does not decode.
using ChannelRoutingMap = std::map<std::string, ChannelRouting>;
ChannelRoutingMap decodeChannelRoutingMap(const Json& j);
bool channelRoutingMapDecodes(const Json& j);

}  // namespace qm
