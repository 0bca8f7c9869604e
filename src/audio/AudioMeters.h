#pragma once

#include <map>
#include <string>

namespace qm {

// The displayed meters, assigned together by each meter tick.
struct AudioMeters {
    std::map<std::string, float> inputs;  // channel id → level, 0..1, after the fader
    std::map<std::string, float> peaks;   // channel id → falling peak
    float program = 0;
    std::map<std::string, float> monitors;  // bus id → level
    bool operator==(const AudioMeters&) const = default;
};

// The buffer health of one live channel's rings.
struct AudioChannelHealth {
    std::string id;
    std::string name;
    int bufferMS = 0;  // fullest ring, in milliseconds at 48 kHz
    int underruns = 0;
    int trims = 0;
    int overflows = 0;
    bool operator==(const AudioChannelHealth&) const = default;
};

}  // namespace qm
