#pragma once

#include <atomic>
#include <memory>
#include <string_view>

#include "base/Lifetime.h"
#include "base/MainQueue.h"
#include "base/SerialQueue.h"
#include "platform/capture/VideoCaptureBackend.h"
#include "platform/capture/VideoFrameConverter.h"
#include "scene/BaseSource.h"
#include "sources/CaptureQuality.h"
#include "sources/PixelBufferRecycler.h"

namespace qm {

// One camera as a live source. The device is opened, its format chosen and its pictures read,
// converted to BGRA and published, all on `queue_` ("Quillmarrow.CameraSource"); the device
// and the converter are touched only there. start and stop are called from the main thread's
// tasks. A camera lost while running is looked for again every 3 s (on the injected main
// queue) until it streams again or the source is stopped.
class CameraSource final : public BaseSource {
  public:
    enum class Error {
        accessNotAuthorized = 1,
        cannotAddInput = 2,
        cannotAddOutput = 3,
    };
    static std::string_view message(Error error);

    CameraSource(VideoDeviceInfo device, VideoCaptureBackend& backend, MainQueue& mainQueue);
    ~CameraSource() override;

    const VideoDeviceInfo& device() const { return device_; }
    CaptureQuality quality() const { return quality_.load(); }
    // Returns at once; the new cap is applied on the queue. While streaming, the device is
    // stopped, given the new format and started again (V4L2 cannot change it mid-stream).
    void setQuality(CaptureQuality quality);

    tl::expected<void, SourceError> start() override;
    void stop() override;

  private:
    tl::expected<void, SourceError> openAndStream();
    void applyFormatChoice();
    void readNextFrame(std::uint64_t generation);
    void deviceLost(VideoDeviceError error);
    void scheduleReopen(std::uint64_t generation);
    void closeDevice();

    const VideoDeviceInfo device_;
    VideoCaptureBackend& backend_;
    MainQueue& mainQueue_;
    std::atomic<CaptureQuality> quality_{CaptureQuality::hd1080};
    std::atomic<bool> starting_{false};
    // Bumped by every start and stop so reads and retries of an earlier run end by themselves.
    std::atomic<std::uint64_t> generation_{0};
    Lifetime lifetime_;

    std::unique_ptr<VideoCaptureDevice> openDevice_;  // queue only
    VideoFrameConverter converter_;                   // queue only
    PixelBufferRecycler pictures_;                    // queue only
    bool reportedConversionFailure_ = false;          // queue only
    SerialQueue queue_{"Quillmarrow.CameraSource"};   // last: drained before the rest goes
};

}  // namespace qm
