#pragma once

#include <cstdint>
#include <string>

namespace qm {

// A capture source of the sound server (a microphone or line input; never a sink's monitor).
// `uid` is the server's source name, stable across reconnections.
struct AudioInputSource {
    std::uint32_t index = 0;
    std::string uid;
    std::string name;
    double sampleRate = 48000;
    int channelCount = 2;
    bool operator==(const AudioInputSource&) const = default;
};

}  // namespace qm
