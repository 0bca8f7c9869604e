#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <vector>

namespace qm {

// A loopback video node that takes frames written to it and offers them to capture programs.
struct VirtualCameraNode {
    int index = -1;        // N of /dev/videoN
    std::string path;      // "/dev/videoN"
    std::string cardName;  // the card label the module was loaded with
};

// The frame format every node is set to: packed YUYV 4:2:2 (what capture consumers such as
// browsers take), ITU-R BT.601 matrix, limited range; the conversion uses the same.
struct VirtualCameraFormat {
    int width = 0;
    int height = 0;
    int framesPerSecond = 0;
    std::size_t frameBytes() const { return static_cast<std::size_t>(width) * height * 2; }
};

// One open node. Every call returns 0 or the errno of the failed device call; the node closes
// when the object is destroyed.
class VirtualCameraDevice {
  public:
    struct Buffer {
        int index = -1;
        std::uint8_t* data = nullptr;
        std::size_t size = 0;
    };

    virtual ~VirtualCameraDevice() = default;
    virtual int setFormat(const VirtualCameraFormat& format) = 0;
    virtual int setFrameRate(int framesPerSecond) = 0;
    virtual int requestBuffers(int count) = 0;
    virtual int startStreaming() = 0;
    // A buffer to fill: one never handed out yet, else one the consumer has finished with.
    // EAGAIN when every buffer is still queued.
    virtual tl::expected<Buffer, int> takeBuffer() = 0;
    // Hands a filled buffer to the consumer.
    virtual int submitBuffer(int index, std::size_t bytesUsed) = 0;
    // Gives a taken buffer back unsubmitted: the next `takeBuffer` may hand it out again.
    virtual void returnBuffer(int index) = 0;
};

// Lists and opens the loopback output nodes of the machine.
class VirtualCameraBackend {
  public:
    virtual ~VirtualCameraBackend() = default;
    // The nodes driven by the loopback module that take output and carry the card name
    // `cardName`, in node order. Other nodes (real cameras) are not opened.
    virtual std::vector<VirtualCameraNode> listNodes(std::string_view cardName) = 0;
    // The names of every video node as the kernel lists them, without opening any.
    virtual std::vector<std::string> deviceNames() = 0;
    // Opens the node for writing without blocking; the errno on failure.
    virtual tl::expected<std::unique_ptr<VirtualCameraDevice>, int> open(
        const VirtualCameraNode& node) = 0;
};

// Errors after which the node is gone (the module was unloaded or the device removed).
bool isDeviceGoneError(int error);

}  // namespace qm
