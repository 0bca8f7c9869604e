#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/audio/AudioOutputDevice.h"

namespace qm {

// Which entry of an output picker is current. Entry 0 is the "no device" entry, entry i + 1 the
// device `devices[i]`; -1 marks none.

// The program's output: a device that matches no entry in id, name and uid marks none.
int programPickerIndex(const std::vector<AudioOutputDevice>& devices,
                       const std::optional<AudioOutputDevice>& output);
// A monitor's output, by the row's device UID: one that is not listed reads as "No output".
int monitorPickerIndex(const std::vector<AudioOutputDevice>& devices,
                       const std::optional<std::string>& deviceUID);

}  // namespace qm
