#pragma once

#include <string>

#include "platform/audio/AudioInputSource.h"

namespace qm {

// A capture device the operator can add as a mixer channel.
struct AudioInputDevice {
    std::string id;    // the device's unique identifier (the sound server's source name)
    std::string name;  // as the system names it
    AudioInputSource device;
    bool operator==(const AudioInputDevice&) const = default;
};

}  // namespace qm
