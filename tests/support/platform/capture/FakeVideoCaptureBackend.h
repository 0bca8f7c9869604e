#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/capture/VideoCaptureBackend.h"

namespace qm {

// What a test sets up and observes of one fake camera. Shared between the backend, the opened
// device and the test; every member is guarded by `lock`.
struct FakeCameraState {
    std::mutex lock;
    std::condition_variable changed;

    VideoDeviceInfo info;
    std::vector<VideoFormat> formats;
    std::optional<VideoFormat> active;
    bool connected = true;
    std::optional<VideoDeviceError> openError;       // the next opens fail with it
    bool refuseFormats = false;                      // setActiveFormat fails
    std::optional<VideoDeviceError> streamingError;  // the next startStreaming fails with it

    std::deque<std::vector<std::uint8_t>> pendingFrames;  // YUYV pictures at the active size
    std::vector<std::uint8_t> deliveredFrame;             // keeps the handed-out bytes alive
    double nextTimestamp = 1.0;

    int openCount = 0;
    int setFormatCount = 0;
    int startCount = 0;
    int stopCount = 0;
    bool streaming = false;

    // Queues one YUYV picture of the active size filled with a single colour.
    void pushFrame(std::uint8_t y, std::uint8_t u, std::uint8_t v);
    // Unplugs the camera: a streaming device fails, opens fail until `reconnect`.
    void disconnect();
    void reconnect();
};

// Cameras that exist only in memory, for tests of camera sources and discovery.
class FakeVideoCaptureBackend final : public VideoCaptureBackend {
  public:
    std::shared_ptr<FakeCameraState> addCamera(std::string uniqueID, std::string name,
                                               std::vector<VideoFormat> formats);
    std::vector<VideoDeviceInfo> listDevices() override;
    tl::expected<std::unique_ptr<VideoCaptureDevice>, VideoDeviceError> open(
        const std::string& uniqueID) override;

  private:
    std::mutex lock_;
    std::vector<std::shared_ptr<FakeCameraState>> cameras_;  // guarded by lock_
};

}  // namespace qm
