/*
 * Translates channel routings to and from stored JSON. The map decoder runs from_json on each
 * member, so one bad entry fails the whole map, and channelRoutingMapDecodes turns that exception
 * into false.
 */
#include "audio/ChannelRouting.h"

#include "audio/StoredNumbers.h"

namespace qm {

void to_json(Json& j, const ChannelRouting& routing) {
    j = Json{{"level", floatJson(routing.level)},
             {"air", routing.air},
             {"cue", routing.cue},
             {"monitor", routing.monitor},
             {"afv", routing.afv}};
    if (routing.name) j["name"] = *routing.name;
}

void from_json(const Json& j, ChannelRouting& routing) {
    requireObject(j, "channel routing");
    routing.level = requiredFloat(j, "level");
    readRequired(j, "air", routing.air);
    readRequired(j, "cue", routing.cue);
    // Set before the lenient read so that an absent key yields true, not what the caller's object
    // held.
    routing.monitor = true;
    readLenient(j, "monitor", routing.monitor);
    readRequired(j, "afv", routing.afv);
    // Clears a name left from an earlier decode into the same object.
    routing.name.reset();
    readLenient(j, "name", routing.name);
}

ChannelRoutingMap decodeChannelRoutingMap(const Json& j) {
    requireObject(j, "channel routing map");
    ChannelRoutingMap map;
    for (const auto& [id, entry] : j.items()) map[id] = entry.get<ChannelRouting>();
    return map;
}

bool channelRoutingMapDecodes(const Json& j) {
    try {
        decodeChannelRoutingMap(j);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace qm
