#pragma once

#include <cstdint>
#include <string>

namespace qm {

// An output device as a value. `id` is valid only while the device is present; `uid` (the
// server's sink name) is what is saved and compared across restarts. `sampleRate` is the rate
// the device runs at now, not part of its identity.
struct AudioOutputDevice {
    std::uint32_t id = 0;
    std::string name;
    std::string uid;
    std::uint32_t sampleRate = 0;
    bool operator==(const AudioOutputDevice& other) const {
        return id == other.id && name == other.name && uid == other.uid;
    }
};

}  // namespace qm
