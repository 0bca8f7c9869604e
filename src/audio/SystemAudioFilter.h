#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/PlayingStream.h"

namespace qm {

// An application as screen capture names it: its executable and, when known, its process.
struct AudioApplication {
    std::string executable;
    std::int32_t processID = 0;  // 0: unknown

    // One key decides: the process when both sides know it, else the executable. Clients name
    // themselves freely in their other properties, so those never match a captured application.
    bool plays(const PlayingStream& stream) const {
        if (processID != 0 && stream.processID != 0) return processID == stream.processID;
        return !executable.empty() && executable == stream.processBinary;
    }
    bool operator==(const AudioApplication&) const = default;
};

// Which playing streams a system-audio channel hears: every application's but this process's and
// the excluded ones, or one application's only.
struct SystemAudioFilter {
    std::vector<AudioApplication> excluded;
    std::optional<AudioApplication> only;

    bool includes(const PlayingStream& stream) const {
        if (stream.ownProcess) return false;
        if (only) return only->plays(stream);
        return std::none_of(excluded.begin(), excluded.end(),
                            [&](const AudioApplication& app) { return app.plays(stream); });
    }
    bool operator==(const SystemAudioFilter&) const = default;
};

}  // namespace qm
