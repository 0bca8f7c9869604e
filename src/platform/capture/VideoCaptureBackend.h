#pragma once

#include <memory>
#include <string>
#include <tl/expected.hpp>
#include <vector>

#include "platform/capture/VideoCaptureDevice.h"

namespace qm {

struct VideoDeviceInfo {
    std::string uniqueID;       // stable across reconnects of the same device
    std::string localizedName;  // as the driver names it
    std::string path;           // device node
    bool operator==(const VideoDeviceInfo&) const = default;
};

// Lists and opens the machine's video capture devices.
class VideoCaptureBackend {
  public:
    virtual ~VideoCaptureBackend() = default;
    virtual std::vector<VideoDeviceInfo> listDevices() = 0;
    virtual tl::expected<std::unique_ptr<VideoCaptureDevice>, VideoDeviceError> open(
        const std::string& uniqueID) = 0;
};

}  // namespace qm
