#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tl/expected.hpp>
#include <vector>

namespace qm {

enum class VideoPixelFormat { mjpeg, yuyv, nv12 };

// One capture size of a device with the pixel format chosen for it.
struct VideoFormat {
    VideoPixelFormat pixelFormat = VideoPixelFormat::yuyv;
    int width = 0;
    int height = 0;
    double maxFrameRate = 0;  // 0 when the device does not say
    bool operator==(const VideoFormat&) const = default;
};

// A captured picture as the device delivered it. `data` stays valid until the next call to
// `nextFrame` or `stopStreaming`.
struct RawVideoFrame {
    VideoPixelFormat pixelFormat = VideoPixelFormat::yuyv;
    int width = 0;
    int height = 0;
    std::size_t bytesPerLine = 0;  // of the first plane; 0 for compressed formats
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    // Bytes that may be read from `data`, the picture's and any after it in the same buffer;
    // `size` when it is less.
    std::size_t readable = 0;
    double timestamp = 0;  // host-clock seconds
};

enum class VideoDeviceError { accessDenied, deviceGone, busy, formatRefused, ioFailed };

// The operator-facing text of a device error.
std::string_view videoDeviceErrorText(VideoDeviceError error);

// An opened video capture device. Used from one thread at a time (the camera source's queue).
class VideoCaptureDevice {
  public:
    virtual ~VideoCaptureDevice() = default;

    // Every capture size the device offers, each listed once with its best pixel format, in
    // the device's order.
    virtual std::vector<VideoFormat> formats() const = 0;
    virtual std::optional<VideoFormat> activeFormat() const = 0;
    // Refused while streaming: the format of a streaming device cannot change.
    virtual tl::expected<void, VideoDeviceError> setActiveFormat(const VideoFormat& format) = 0;

    virtual tl::expected<void, VideoDeviceError> startStreaming() = 0;
    virtual void stopStreaming() = 0;
    virtual bool isStreaming() const = 0;
    // Waits at most `timeout` for the next picture; no value when none came in time.
    virtual tl::expected<std::optional<RawVideoFrame>, VideoDeviceError> nextFrame(
        std::chrono::milliseconds timeout) = 0;
};

}  // namespace qm
