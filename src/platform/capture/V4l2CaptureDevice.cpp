/*
 * Drives one V4L2 node from listing its formats to handing out pictures. `adopt` fills `formats_`
 * once; after that a format is set, streaming started and `nextFrame` called repeatedly. Buffers
 * circulate between the driver and this process: `nextFrame` takes a filled one, lends out a
 * pointer into its mapping and returns it to the driver at the start of the following call.
 * `heldBuffer_` remembers the lent buffer, and `streamShape_`, set when streaming starts, supplies
 * the format fields of the frames.
 */
#include "platform/capture/V4l2CaptureDevice.h"

#include <linux/videodev2.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/HostClock.h"
#include "platform/capture/V4l2Errors.h"
#include "platform/capture/VideoFormatsBySize.h"

namespace qm {
namespace {

// This is a request; the driver may grant another number, so the code after it counts with
// `request.count`. Of four buffers one can be lent out while three stay with the driver.
constexpr unsigned kBufferCount = 4;

// A code without a counterpart gives nullopt, which keeps the format out of the list and stops
// streaming from starting in it.
std::optional<VideoPixelFormat> pixelFormatFromFourcc(std::uint32_t fourcc) {
    switch (fourcc) {
        case V4L2_PIX_FMT_MJPEG:
        case V4L2_PIX_FMT_JPEG:
            return VideoPixelFormat::mjpeg;
        case V4L2_PIX_FMT_YUYV:
            return VideoPixelFormat::yuyv;
        case V4L2_PIX_FMT_NV12:
            return VideoPixelFormat::nv12;
        default:
            return std::nullopt;
    }
}

std::uint32_t fourccFromPixelFormat(VideoPixelFormat format) {
    switch (format) {
        case VideoPixelFormat::mjpeg:
            return V4L2_PIX_FMT_MJPEG;
        case VideoPixelFormat::yuyv:
            return V4L2_PIX_FMT_YUYV;
        case VideoPixelFormat::nv12:
            return V4L2_PIX_FMT_NV12;
    }
    return 0;
}

// The rate is the inverse of the frame interval: 1/30 s gives 30, 1001/30000 s about 29.97. The
// result stays 0 when the driver lists no intervals.
double maxFrameRate(int fd, std::uint32_t fourcc, int width, int height) {
    double best = 0;
    v4l2_frmivalenum interval{};
    interval.pixel_format = fourcc;
    interval.width = static_cast<std::uint32_t>(width);
    interval.height = static_cast<std::uint32_t>(height);
    for (interval.index = 0; v4l2Ioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) == 0;
         ++interval.index) {
        // Stepwise ranges report their shortest interval in the same place as discrete ones.
        const v4l2_fract& shortest =
            interval.type == V4L2_FRMIVAL_TYPE_DISCRETE ? interval.discrete : interval.stepwise.min;
        // A zero numerator would divide by zero, so such an interval is passed over.
        if (shortest.numerator > 0) {
            best = std::max(best, double(shortest.denominator) / shortest.numerator);
        }
        // A stepwise or continuous answer describes the whole range in one entry, so there is
        // nothing more to ask for.
        if (interval.type != V4L2_FRMIVAL_TYPE_DISCRETE) break;
    }
    return best;
}

// Sets the fastest frame rate the device offers for the format; a device that cannot change
// its rate keeps its own.
void requestFrameRate(int fd, double rate) {
    if (rate <= 0) return;
    v4l2_streamparm parameters{};
    parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The current parameters are read first, both for the capability flag and so that the later
    // write changes nothing but the interval.
    if (v4l2Ioctl(fd, VIDIOC_G_PARM, &parameters) != 0 ||
        !(parameters.parm.capture.capability & V4L2_CAP_TIMEPERFRAME)) {
        return;
    }
    parameters.parm.capture.timeperframe.numerator = 1000;
    // The interval is the rate turned over, scaled by 1000 to keep fractions: 7.5 frames per
    // second becomes 1000/7500 s.
    parameters.parm.capture.timeperframe.denominator = static_cast<std::uint32_t>(rate * 1000);
    v4l2Ioctl(fd, VIDIOC_S_PARM, &parameters);
}

double bufferTimestamp(const v4l2_buffer& buffer) {
    // A monotonic stamp from the driver is preferred because it does not include the delay until
    // the dequeue: 12 s and 500000 µs give 12.5. With any other clock the time of this call is
    // used.
    if ((buffer.flags & V4L2_BUF_FLAG_TIMESTAMP_MASK) == V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC) {
        return double(buffer.timestamp.tv_sec) + double(buffer.timestamp.tv_usec) / 1e6;
    }
    return SteadyHostClock().now();
}

}  // namespace

// The descriptor belongs to the device from here on and is closed by its destructor.
std::unique_ptr<V4l2CaptureDevice> V4l2CaptureDevice::adopt(int fd) {
    auto device = std::unique_ptr<V4l2CaptureDevice>(new V4l2CaptureDevice(fd));
    device->enumerateFormats();
    return device;
}

V4l2CaptureDevice::V4l2CaptureDevice(int fd) : fd_(fd) {}

V4l2CaptureDevice::~V4l2CaptureDevice() {
    // Streaming ends before the descriptor is closed, because stopping and releasing buffers still
    // need ioctls on it.
    stopStreaming();
    ::close(fd_);
}

void V4l2CaptureDevice::enumerateFormats() {
    std::vector<VideoFormat> offers;
    v4l2_fmtdesc description{};
    description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The driver ends the enumeration by failing the ioctl for the first index past its list; the
    // loops over sizes and intervals end the same way.
    for (description.index = 0; v4l2Ioctl(fd_, VIDIOC_ENUM_FMT, &description) == 0;
         ++description.index) {
        const auto pixelFormat = pixelFormatFromFourcc(description.pixelformat);
        if (!pixelFormat) continue;
        v4l2_frmsizeenum size{};
        size.pixel_format = description.pixelformat;
        for (size.index = 0; v4l2Ioctl(fd_, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
            // A stepwise range is offered at its largest size, the one a cap can limit.
            const bool discrete = size.type == V4L2_FRMSIZE_TYPE_DISCRETE;
            const int width = int(discrete ? size.discrete.width : size.stepwise.max_width);
            const int height = int(discrete ? size.discrete.height : size.stepwise.max_height);
            offers.push_back({*pixelFormat, width, height,
                              maxFrameRate(fd_, description.pixelformat, width, height)});
            if (!discrete) break;
        }
    }
    formats_ = videoFormatsBySize(offers);
}

std::optional<VideoFormat> V4l2CaptureDevice::activeFormat() const {
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (v4l2Ioctl(fd_, VIDIOC_G_FMT, &format) != 0) return std::nullopt;
    // The listed entry is preferred because it carries the frame rate. A pixel format that lost
    // its size to a better one in `videoFormatsBySize` is not listed, and is reported below with
    // rate 0.
    for (const auto& offered : formats_) {
        if (offered.width == int(format.fmt.pix.width) &&
            offered.height == int(format.fmt.pix.height) &&
            fourccFromPixelFormat(offered.pixelFormat) == format.fmt.pix.pixelformat) {
            return offered;
        }
    }
    const auto pixelFormat = pixelFormatFromFourcc(format.fmt.pix.pixelformat);
    if (!pixelFormat) return std::nullopt;
    return VideoFormat{*pixelFormat, int(format.fmt.pix.width), int(format.fmt.pix.height), 0};
}

tl::expected<void, VideoDeviceError> V4l2CaptureDevice::setActiveFormat(const VideoFormat& wanted) {
    if (streaming_) return tl::unexpected(VideoDeviceError::busy);
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = static_cast<std::uint32_t>(wanted.width);
    format.fmt.pix.height = static_cast<std::uint32_t>(wanted.height);
    format.fmt.pix.pixelformat = fourccFromPixelFormat(wanted.pixelFormat);
    // Asks for whole progressive frames instead of interlaced fields.
    format.fmt.pix.field = V4L2_FIELD_NONE;
    if (v4l2Ioctl(fd_, VIDIOC_S_FMT, &format) != 0) {
        return tl::unexpected(videoDeviceErrorFromErrno(errno));
    }
    // Drivers adjust a format they cannot give instead of failing; an adjusted one is a refusal.
    if (int(format.fmt.pix.width) != wanted.width || int(format.fmt.pix.height) != wanted.height ||
        format.fmt.pix.pixelformat != fourccFromPixelFormat(wanted.pixelFormat)) {
        return tl::unexpected(VideoDeviceError::formatRefused);
    }
    // The rate follows the accepted format, since the intervals a driver allows depend on pixel
    // format and size.
    requestFrameRate(fd_, wanted.maxFrameRate);
    return {};
}

tl::expected<void, VideoDeviceError> V4l2CaptureDevice::startStreaming() {
    if (streaming_) return {};
    // The format is read back from the driver, so streaming also starts when `setActiveFormat` was
    // not called, and the line length is the driver's own, padding included.
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (v4l2Ioctl(fd_, VIDIOC_G_FMT, &format) != 0) {
        return tl::unexpected(videoDeviceErrorFromErrno(errno));
    }
    const auto pixelFormat = pixelFormatFromFourcc(format.fmt.pix.pixelformat);
    if (!pixelFormat) return tl::unexpected(VideoDeviceError::formatRefused);
    streamShape_ = {};
    streamShape_.pixelFormat = *pixelFormat;
    streamShape_.width = int(format.fmt.pix.width);
    streamShape_.height = int(format.fmt.pix.height);
    streamShape_.bytesPerLine =
        *pixelFormat == VideoPixelFormat::mjpeg ? 0 : format.fmt.pix.bytesperline;

    v4l2_requestbuffers request{};
    request.count = kBufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (v4l2Ioctl(fd_, VIDIOC_REQBUFS, &request) != 0) {
        return tl::unexpected(videoDeviceErrorFromErrno(errno));
    }
    // A driver may succeed and still grant no buffers, and a stream without buffers would deliver
    // nothing.
    if (request.count == 0) return tl::unexpected(VideoDeviceError::ioFailed);
    // Failures after the buffers were granted go through here, so that neither mappings nor driver
    // buffers stay behind. `errno` comes in as an argument because the calls in `releaseBuffers`
    // can overwrite it.
    auto fail = [this](int error) {
        releaseBuffers();
        return tl::unexpected(videoDeviceErrorFromErrno(error));
    };
    for (unsigned index = 0; index < request.count; ++index) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = index;
        // Fills in the buffer's length and the offset that `mmap` needs to find it.
        if (v4l2Ioctl(fd_, VIDIOC_QUERYBUF, &buffer) != 0) return fail(errno);
        void* start = ::mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_,
                             buffer.m.offset);
        if (start == MAP_FAILED) return fail(errno);
        // Stored before it is queued, so a failing queue call still gets it unmapped. Its position
        // in the vector equals the driver's index, which `nextFrame` relies on.
        buffers_.push_back({start, buffer.length});
        if (v4l2Ioctl(fd_, VIDIOC_QBUF, &buffer) != 0) return fail(errno);
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (v4l2Ioctl(fd_, VIDIOC_STREAMON, &type) != 0) return fail(errno);
    streaming_ = true;
    return {};
}

void V4l2CaptureDevice::stopStreaming() {
    // Makes a repeated stop, or one before any start, do nothing; the destructor calls this in
    // every state.
    if (!streaming_ && buffers_.empty()) return;
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // Takes all buffers back from the driver, filled or not, before their memory is unmapped.
    v4l2Ioctl(fd_, VIDIOC_STREAMOFF, &type);
    streaming_ = false;
    releaseBuffers();
}

void V4l2CaptureDevice::releaseBuffers() {
    // Unmapping comes before the request for zero buffers below, which frees them in the driver; a
    // driver can refuse that while mappings exist. Buffers left allocated would also block a later
    // format change.
    for (const auto& buffer : buffers_) ::munmap(buffer.start, buffer.length);
    buffers_.clear();
    heldBuffer_ = -1;
    v4l2_requestbuffers release{};
    release.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    release.memory = V4L2_MEMORY_MMAP;
    v4l2Ioctl(fd_, VIDIOC_REQBUFS, &release);
}

tl::expected<void, VideoDeviceError> V4l2CaptureDevice::requeueHeldBuffer() {
    if (heldBuffer_ < 0) return {};
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    buffer.index = static_cast<std::uint32_t>(heldBuffer_);
    // Cleared before the ioctl, so a buffer that could not be queued is not tried again by the
    // next call.
    heldBuffer_ = -1;
    if (v4l2Ioctl(fd_, VIDIOC_QBUF, &buffer) != 0) {
        return tl::unexpected(videoDeviceErrorFromErrno(errno));
    }
    return {};
}

tl::expected<std::optional<RawVideoFrame>, VideoDeviceError> V4l2CaptureDevice::nextFrame(
    std::chrono::milliseconds timeout) {
    if (!streaming_) return tl::unexpected(VideoDeviceError::ioFailed);
    // From here the driver may overwrite the previous frame's data. Returning the buffer before
    // the wait gives the driver one more to fill.
    if (auto requeued = requeueHeldBuffer(); !requeued) return tl::unexpected(requeued.error());

    pollfd waiting{fd_, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, int(timeout.count()));
    if (ready < 0) {
        // A signal counts as no picture yet. Polling again with the full timeout could make the
        // wait longer than the caller allowed.
        if (errno == EINTR) return std::optional<RawVideoFrame>{};
        return tl::unexpected(videoDeviceErrorFromErrno(errno));
    }
    if (ready == 0) return std::optional<RawVideoFrame>{};
    // An unplugged device wakes poll with an error instead of a picture.
    if (waiting.revents & (POLLERR | POLLHUP | POLLNVAL)) {
        return tl::unexpected(VideoDeviceError::deviceGone);
    }

    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    if (v4l2Ioctl(fd_, VIDIOC_DQBUF, &buffer) != 0) {
        // On a nonblocking descriptor this means that no filled buffer was there after all, which
        // is the same to the caller as a timeout.
        if (errno == EAGAIN) return std::optional<RawVideoFrame>{};
        return tl::unexpected(videoDeviceErrorFromErrno(errno));
    }
    if (buffer.index >= buffers_.size()) return tl::unexpected(VideoDeviceError::ioFailed);
    // Noted before the error flag is checked, so the buffer of a dropped picture also goes back
    // with the next call.
    heldBuffer_ = int(buffer.index);

    RawVideoFrame frame = streamShape_;
    frame.data = static_cast<const std::uint8_t*>(buffers_[buffer.index].start);
    // Compressed pictures fill only part of a buffer. The limit keeps `size` within the mapping
    // whatever the driver reports.
    frame.size = std::min<std::size_t>(buffer.bytesused, buffers_[buffer.index].length);
    // The mapping covers whole pages.
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages: with pages of 4096 bytes, a length of 5000 gives 8192.
    frame.readable = (buffers_[buffer.index].length + page - 1) / page * page;
    frame.timestamp = bufferTimestamp(buffer);
    // The driver marks a damaged picture this way; it is dropped and the stream goes on.
    if (buffer.flags & V4L2_BUF_FLAG_ERROR) return std::optional<RawVideoFrame>{};
    return frame;
}

}  // namespace qm
