/*
 * Turns an output choice into a picker index, counted one past the device's position because entry
 * 0 means no device.
 */
#include "ui/mixer/DevicePickerRules.h"

#include <algorithm>

namespace qm {

int programPickerIndex(const std::vector<AudioOutputDevice>& devices,
                       const std::optional<AudioOutputDevice>& output) {
    if (!output) return 0;
    const auto found = std::find(devices.begin(), devices.end(), *output);
    // A match at position 2 gives entry 3. An output that is set but not listed gives -1, which
    // leaves the combo box blank.
    return found == devices.end() ? -1 : int(found - devices.begin()) + 1;
}

int monitorPickerIndex(const std::vector<AudioOutputDevice>& devices,
                       const std::optional<std::string>& deviceUID) {
    if (!deviceUID) return 0;
    const auto found =
        std::find_if(devices.begin(), devices.end(),
                     [&](const AudioOutputDevice& d) { return d.uid == *deviceUID; });
    return found == devices.end() ? 0 : int(found - devices.begin()) + 1;
}

}  // namespace qm
