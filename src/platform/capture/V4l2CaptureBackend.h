#pragma once

#include <filesystem>

#include "platform/capture/VideoCaptureBackend.h"

namespace qm {

// Video capture devices through V4L2: every /dev/video* node that can capture and stream.
class V4l2CaptureBackend final : public VideoCaptureBackend {
  public:
    explicit V4l2CaptureBackend(std::filesystem::path deviceFolder = "/dev",
                                std::filesystem::path sysfsFolder = "/sys/class/video4linux");
    std::vector<VideoDeviceInfo> listDevices() override;
    tl::expected<std::unique_ptr<VideoCaptureDevice>, VideoDeviceError> open(
        const std::string& uniqueID) override;

  private:
    std::filesystem::path deviceFolder_;
    std::filesystem::path sysfsFolder_;
};

}  // namespace qm
