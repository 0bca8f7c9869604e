#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/capture/VideoCaptureDevice.h"

namespace qm {

// A V4L2 capture node streaming through memory-mapped buffers.
class V4l2CaptureDevice final : public VideoCaptureDevice {
  public:
    // Takes ownership of an open descriptor of a capture node.
    static std::unique_ptr<V4l2CaptureDevice> adopt(int fd);
    ~V4l2CaptureDevice() override;
    V4l2CaptureDevice(const V4l2CaptureDevice&) = delete;
    V4l2CaptureDevice& operator=(const V4l2CaptureDevice&) = delete;

    std::vector<VideoFormat> formats() const override { return formats_; }
    std::optional<VideoFormat> activeFormat() const override;
    tl::expected<void, VideoDeviceError> setActiveFormat(const VideoFormat& format) override;
    tl::expected<void, VideoDeviceError> startStreaming() override;
    void stopStreaming() override;
    bool isStreaming() const override { return streaming_; }
    tl::expected<std::optional<RawVideoFrame>, VideoDeviceError> nextFrame(
        std::chrono::milliseconds timeout) override;

  private:
    struct MappedBuffer {
        void* start = nullptr;
        std::size_t length = 0;
    };

    explicit V4l2CaptureDevice(int fd);
    void enumerateFormats();
    void releaseBuffers();
    tl::expected<void, VideoDeviceError> requeueHeldBuffer();

    int fd_;
    std::vector<VideoFormat> formats_;
    std::vector<MappedBuffer> buffers_;
    RawVideoFrame streamShape_;  // format of the running stream, without picture data
    int heldBuffer_ = -1;        // dequeued, handed out as the last frame
    bool streaming_ = false;
};

}  // namespace qm
