/*
 * Ties listing and opening to two folders, one read for node names and one holding the device
 * files, both replaceable at construction.
 */
#pragma once

#include <filesystem>

#include "platform/virtualcam/VirtualCameraBackend.h"

namespace qm {

// The v4l2loopback nodes under /sys/class/video4linux, written through memory-mapped buffers.
class V4l2VirtualCameraBackend final : public VirtualCameraBackend {
  public:
    explicit V4l2VirtualCameraBackend(std::filesystem::path sysfs = "/sys/class/video4linux",
                                      std::filesystem::path devices = "/dev");
    std::vector<VirtualCameraNode> listNodes(std::string_view cardName) override;
    std::vector<std::string> deviceNames() override;
    tl::expected<std::unique_ptr<VirtualCameraDevice>, int> open(
        const VirtualCameraNode& node) override;

  private:
    std::filesystem::path sysfs_;
    // Used by `listNodes` to build each node's path; `open` takes the path from the node it is
    // given.
    std::filesystem::path devices_;
};

}  // namespace qm
