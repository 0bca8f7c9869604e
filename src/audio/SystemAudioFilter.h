#pragma once

#include <set>
#include <string>

#include "platform/audio/PlayingStream.h"

namespace qm {

// Which playing streams a system-audio channel hears: every application's but this process's and
// the excluded ones, or one application's only.
struct SystemAudioFilter {
    std::set<std::string> excludedApplicationIds;
    std::string onlyApplicationId;  // empty: every application

    bool includes(const PlayingStream& stream) const {
        if (stream.ownProcess) return false;
        if (!onlyApplicationId.empty()) return stream.applicationId == onlyApplicationId;
        return !excludedApplicationIds.contains(stream.applicationId);
    }
};

}  // namespace qm
