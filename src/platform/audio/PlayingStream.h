#pragma once

#include <cstdint>
#include <string>

namespace qm {

// A stream that an application is playing on the sound server (a sink input).
struct PlayingStream {
    std::uint32_t index = 0;
    std::uint32_t sinkIndex = 0;
    // The executable's file name, as screen capture names the application, and the display name.
    std::string processBinary;
    std::string applicationName;
    // Played by this process (our own program or monitor output).
    bool ownProcess = false;
    std::int32_t processID = 0;  // 0: not reported
    bool operator==(const PlayingStream&) const = default;
};

}  // namespace qm
