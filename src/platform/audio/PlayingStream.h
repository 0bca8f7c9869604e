#pragma once

#include <cstdint>
#include <string>

namespace qm {

// A stream that an application is playing on the sound server (a sink input).
struct PlayingStream {
    std::uint32_t index = 0;
    std::uint32_t sinkIndex = 0;
    // The application's stable identifier (its reverse-domain id, else its executable name),
    // and its display name.
    std::string applicationId;
    std::string applicationName;
    // Played by this process (our own program or monitor output).
    bool ownProcess = false;
    bool operator==(const PlayingStream&) const = default;
};

}  // namespace qm
