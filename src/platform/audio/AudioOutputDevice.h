#pragma once

#include <cstdint>
#include <string>

namespace qm {

// An output device as a value. `id` is valid only while the device is present; `uid` (the
// server's sink name) is what is saved and compared across restarts.
struct AudioOutputDevice {
    std::uint32_t id = 0;
    std::string name;
    std::string uid;
    bool operator==(const AudioOutputDevice&) const = default;
};

}  // namespace qm
