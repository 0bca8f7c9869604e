/*
 * Finds v4l2loopback nodes by card name and writes YUYV frames to one through buffers mapped from
 * the driver. An open device is used in the order `setFormat`, `setFrameRate`, `requestBuffers`,
 * `startStreaming`, then `takeBuffer` and `submitBuffer` for each frame, because the format
 * decides how large the buffers are. A buffer is either held here in `fresh_`, with the caller
 * filling it, or queued in the driver. Failures travel as errno values, so each is read right
 * after the call that set it.
 */
#include "platform/virtualcam/V4l2VirtualCameraBackend.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/capture/V4l2Errors.h"

namespace qm {

// EAGAIN is not among these: from `takeBuffer` it means that all buffers are still queued, and a
// later call can succeed.
bool isDeviceGoneError(int error) { return error == ENODEV || error == ENXIO || error == EIO; }

namespace {
constexpr const char* kLoopbackDriver = "v4l2 loopback";

// `rc` must come from the call made just before, since another system call in between could
// overwrite errno.
int lastError(int rc) { return rc < 0 ? errno : 0; }

class V4l2VirtualCameraDevice final : public VirtualCameraDevice {
  public:
    explicit V4l2VirtualCameraDevice(int fd) : fd_(fd) {}
    // The order matters: stopping the stream takes the queued buffers back from the driver before
    // their mappings go, and the descriptor closes last because the stop request needs it.
    ~V4l2VirtualCameraDevice() override {
        if (streaming_) {
            int type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
            v4l2Ioctl(fd_, VIDIOC_STREAMOFF, &type);
        }
        unmapBuffers();
        ::close(fd_);
    }

    int setFormat(const VirtualCameraFormat& format) override {
        v4l2_format f{};
        f.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
        f.fmt.pix.width = static_cast<__u32>(format.width);
        f.fmt.pix.height = static_cast<__u32>(format.height);
        f.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
        f.fmt.pix.field = V4L2_FIELD_NONE;
        // YUYV packs two pixels into four bytes, so a row 1280 pixels wide takes 2560 bytes and a
        // 1280x720 frame 1,843,200.
        f.fmt.pix.bytesperline = static_cast<__u32>(format.width * 2);
        f.fmt.pix.sizeimage = static_cast<__u32>(format.frameBytes());
        f.fmt.pix.colorspace = V4L2_COLORSPACE_SMPTE170M;
        f.fmt.pix.ycbcr_enc = V4L2_YCBCR_ENC_601;
        f.fmt.pix.quantization = V4L2_QUANTIZATION_LIM_RANGE;
        // The driver may succeed and still write a different format back into `f`, so a zero
        // return alone does not show that ours was accepted.
        if (v4l2Ioctl(fd_, VIDIOC_S_FMT, &f) < 0) return errno;
        // A node another writer has already fixed to another format cannot take ours.
        const bool taken = static_cast<int>(f.fmt.pix.width) == format.width &&
                           static_cast<int>(f.fmt.pix.height) == format.height &&
                           f.fmt.pix.pixelformat == V4L2_PIX_FMT_YUYV;
        return taken ? 0 : EINVAL;
    }

    int setFrameRate(int framesPerSecond) override {
        v4l2_streamparm parm{};
        parm.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
        // This is the time per frame, the inverse of the rate: 30 frames per second becomes 1/30
        // of a second.
        parm.parm.output.timeperframe = {1, static_cast<__u32>(framesPerSecond)};
        return lastError(v4l2Ioctl(fd_, VIDIOC_S_PARM, &parm));
    }

    int requestBuffers(int count) override {
        v4l2_requestbuffers request{};
        request.count = static_cast<__u32>(count);
        request.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
        request.memory = V4L2_MEMORY_MMAP;
        // The driver may grant another number of buffers than asked for and writes it into
        // `request.count`, which the loop below then uses.
        if (v4l2Ioctl(fd_, VIDIOC_REQBUFS, &request) < 0) return errno;
        if (request.count == 0) return ENOMEM;
        for (__u32 i = 0; i < request.count; ++i) {
            v4l2_buffer b{};
            b.index = i;
            b.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
            b.memory = V4L2_MEMORY_MMAP;
            // When this or the mapping fails partway, the buffers mapped so far stay in `buffers_`
            // and the destructor unmaps them.
            if (v4l2Ioctl(fd_, VIDIOC_QUERYBUF, &b) < 0) return errno;
            void* data = mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_,
                              static_cast<off_t>(b.m.offset));
            if (data == MAP_FAILED) return errno;
            // Buffers are appended in driver order, so a driver index is also the position in
            // `buffers_`, which `takeBuffer` relies on. A second call would append after the first
            // set and break that match.
            buffers_.push_back({static_cast<int>(i), static_cast<std::uint8_t*>(data), b.length});
            fresh_.push_back(static_cast<int>(i));
        }
        return 0;
    }

    int startStreaming() override {
        int type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
        if (v4l2Ioctl(fd_, VIDIOC_STREAMON, &type) < 0) return errno;
        // Set only after success, so the destructor stops only a stream that was started.
        streaming_ = true;
        return 0;
    }

    tl::expected<Buffer, int> takeBuffer() override {
        // Fresh buffers come first because the driver does not have them queued and so could not
        // give them back. The last one is taken first: with three new buffers the order is 2, 1,
        // 0.
        if (!fresh_.empty()) {
            const int index = fresh_.back();
            fresh_.pop_back();
            return buffers_[static_cast<std::size_t>(index)];
        }
        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
        b.memory = V4L2_MEMORY_MMAP;
        // The descriptor is opened non-blocking, so with nothing to give back this fails with
        // EAGAIN instead of waiting.
        if (v4l2Ioctl(fd_, VIDIOC_DQBUF, &b) < 0) return tl::unexpected(errno);
        if (b.index >= buffers_.size()) return tl::unexpected(EINVAL);
        return buffers_[b.index];
    }

    int submitBuffer(int index, std::size_t bytesUsed) override {
        v4l2_buffer b{};
        b.index = static_cast<__u32>(index);
        b.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
        b.memory = V4L2_MEMORY_MMAP;
        b.bytesused = static_cast<__u32>(bytesUsed);
        b.field = V4L2_FIELD_NONE;
        return lastError(v4l2Ioctl(fd_, VIDIOC_QBUF, &b));
    }

    // No device call is needed, since a taken buffer is already out of the driver's queue.
    void returnBuffer(int index) override { fresh_.push_back(index); }

  private:
    void unmapBuffers() {
        for (const Buffer& b : buffers_) munmap(b.data, b.size);
        buffers_.clear();
    }

    int fd_;
    bool streaming_ = false;
    std::vector<Buffer> buffers_;
    std::vector<int> fresh_;  // buffers held here, not queued (new, or given back)
};

// A NUL-padded text field of a V4L2 structure.
template <std::size_t N>
std::string fixedString(const __u8 (&field)[N]) {
    // The length is bounded by N because a completely filled field has no terminating NUL.
    const auto* text = reinterpret_cast<const char*>(field);
    return std::string(text, strnlen(text, N));
}

// A file that cannot be opened gives an empty line, not an error.
std::string readLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// The node numbers listed under the sysfs folder, in order.
std::vector<int> nodeIndexes(const std::filesystem::path& sysfs) {
    std::vector<int> indexes;
    std::error_code error;
    // With the error code passed in, a folder that cannot be opened gives an empty list instead of
    // an exception.
    for (const auto& entry : std::filesystem::directory_iterator(sysfs, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("video", 0) != 0) continue;
        try {
            std::size_t used = 0;
            const int index = std::stoi(name.substr(5), &used);
            // The whole rest of the name must be a number: "video10" gives 10, "video1x" stops
            // after one of two characters and is skipped, and a bare "video" makes `stoi` throw.
            if (used == name.size() - 5) indexes.push_back(index);
        } catch (const std::exception&) {
        }
    }
    // Directory order is unspecified; sorting the numbers puts video2 before video10, which
    // sorting the names would not.
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}
}  // namespace

V4l2VirtualCameraBackend::V4l2VirtualCameraBackend(std::filesystem::path sysfs,
                                                   std::filesystem::path devices)
    : sysfs_(std::move(sysfs)), devices_(std::move(devices)) {}

std::vector<VirtualCameraNode> V4l2VirtualCameraBackend::listNodes(std::string_view cardName) {
    std::vector<VirtualCameraNode> nodes;
    for (int index : nodeIndexes(sysfs_)) {
        // The kernel lists a loopback node under its card label; opening a real camera just to
        // ask would wake it every search.
        if (readLine(sysfs_ / ("video" + std::to_string(index)) / "name") != cardName) continue;
        const std::string path = (devices_ / ("video" + std::to_string(index))).string();
        const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        v4l2_capability cap{};
        const bool queried = v4l2Ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0;
        ::close(fd);
        if (!queried) continue;
        // `capabilities` covers the whole device; `device_caps` describes this node alone but is
        // filled in only when the flag is set.
        const __u32 caps =
            (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
        const std::string card = fixedString(cap.card);
        // The sysfs name only picked the candidate; the driver's own answer must confirm the
        // driver, the output ability and the card name.
        if (fixedString(cap.driver) != kLoopbackDriver || !(caps & V4L2_CAP_VIDEO_OUTPUT) ||
            card != cardName) {
            continue;
        }
        nodes.push_back({index, path, card});
    }
    return nodes;
}

// A node whose name cannot be read still adds an empty entry.
std::vector<std::string> V4l2VirtualCameraBackend::deviceNames() {
    std::vector<std::string> names;
    for (int index : nodeIndexes(sysfs_)) {
        names.push_back(readLine(sysfs_ / ("video" + std::to_string(index)) / "name"));
    }
    return names;
}

tl::expected<std::unique_ptr<VirtualCameraDevice>, int> V4l2VirtualCameraBackend::open(
    const VirtualCameraNode& node) {
    const int fd = ::open(node.path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return tl::unexpected(errno);
    // From here the device object owns the descriptor and closes it.
    return std::make_unique<V4l2VirtualCameraDevice>(fd);
}

}  // namespace qm
