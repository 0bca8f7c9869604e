#pragma once

#include <map>
#include <optional>
#include <string>

#include "audio/AudioMeters.h"

namespace qm {

// A meter store's entry, 0 for an id it does not meter.
inline float valueOf(const std::map<std::string, float>& values, const std::string& id) {
    const auto found = values.find(id);
    return found == values.end() ? 0.0f : found->second;
}

// What an output's meter shows: the program's level, or the monitor `id`'s; 0 while muted.
inline float outputLevel(const AudioMeters& meters, const std::optional<std::string>& monitorID,
                         bool muted) {
    if (muted) return 0;
    return monitorID ? valueOf(meters.monitors, *monitorID) : meters.program;
}

}  // namespace qm
