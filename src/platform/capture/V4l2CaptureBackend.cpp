/*
 * Finds the video nodes in the device folder, gives them ids and opens one by its id. Listing
 * sorts the nodes, resolves the by-id links and asks the nodes for their capabilities through a
 * descriptor that is closed again at once. Opening repeats the listing and matches the id, so no
 * list is kept between calls and an id has to come out the same from both runs. The descriptor it
 * then opens passes to the V4l2CaptureDevice.
 */
#include "platform/capture/V4l2CaptureBackend.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <system_error>

#include "platform/capture/V4l2CaptureDevice.h"
#include "platform/capture/V4l2Errors.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// `capabilities` covers the whole physical device, `device_caps` just this node. Without the
// choice, a camera's metadata node could pass for a capture node because its sibling captures.
bool isCaptureNode(const v4l2_capability& capability) {
    const std::uint32_t caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS)
                                   ? capability.device_caps
                                   : capability.capabilities;
    return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
}

// The by-id link names carry the maker's serial number, which survives replugging into another
// port; devices without one are known by their bus position.
std::map<fs::path, std::string> idLinks(const fs::path& deviceFolder) {
    std::map<fs::path, std::string> links;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(deviceFolder / "v4l/by-id", error)) {
        // The links are resolved to real node paths, since the lookup in `listDevices` is by
        // canonical path. A dangling link sets `error` and is left out.
        const auto target = fs::canonical(entry.path(), error);
        if (!error) links.emplace(target, entry.path().filename().string());
    }
    return links;
}

// The driver's text sits in a fixed array, so the length is bounded by the capacity even if no
// terminator is found.
std::string cString(const std::uint8_t* text, std::size_t capacity) {
    return std::string(reinterpret_cast<const char*>(text),
                       strnlen(reinterpret_cast<const char*>(text), capacity));
}

std::optional<std::string> sysfsText(const fs::path& file) {
    std::ifstream stream(file);
    std::string line;
    if (!stream || !std::getline(stream, line) || line.empty()) return std::nullopt;
    return line;
}

}  // namespace

V4l2CaptureBackend::V4l2CaptureBackend(std::filesystem::path deviceFolder,
                                       std::filesystem::path sysfsFolder)
    : deviceFolder_(std::move(deviceFolder)), sysfsFolder_(std::move(sysfsFolder)) {}

std::vector<VideoDeviceInfo> V4l2CaptureBackend::listDevices() {
    std::vector<fs::path> nodes;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(deviceFolder_, error)) {
        if (entry.path().filename().string().starts_with("video")) nodes.push_back(entry.path());
    }
    // Shorter names come first, which puts video2 before video10 where plain text order would
    // reverse them. The order also decides which of two nodes with equal ids gets the suffix.
    std::sort(nodes.begin(), nodes.end(), [](const fs::path& a, const fs::path& b) {
        const auto an = a.filename().string(), bn = b.filename().string();
        return an.size() != bn.size() ? an.size() < bn.size() : an < bn;
    });

    const auto links = idLinks(deviceFolder_);
    std::vector<VideoDeviceInfo> devices;
    for (const auto& node : nodes) {
        VideoDeviceInfo info;
        info.path = node.string();
        const auto canonical = fs::canonical(node, error);
        const auto link = links.find(error ? node : canonical);
        const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            // A camera this user may not open is still listed, so that starting it can say
            // why it does not work; sysfs names it without opening it.
            if (errno != EACCES && errno != EPERM) continue;
            const auto index = sysfsText(sysfsFolder_ / node.filename() / "index");
            // A missing index file does not exclude the node; only a readable index other than 0
            // does.
            if (index && *index != "0") continue;  // a second node of one camera
            info.localizedName = sysfsText(sysfsFolder_ / node.filename() / "name")
                                     .value_or(node.filename().string());
            info.uniqueID = link != links.end() ? link->second : info.path;
        } else {
            v4l2_capability capability{};
            const bool usable =
                v4l2Ioctl(fd, VIDIOC_QUERYCAP, &capability) == 0 && isCaptureNode(capability);
            ::close(fd);
            if (!usable) continue;
            info.localizedName = cString(capability.card, sizeof capability.card);
            const auto bus = cString(capability.bus_info, sizeof capability.bus_info);
            // The id falls back from the link name to the bus position, and to the node path when
            // the driver reports no bus.
            info.uniqueID = link != links.end() ? link->second : bus.empty() ? info.path : bus;
        }
        // A camera with a second capture node (infrared, metadata) must not share an id.
        const auto sameID = std::count_if(devices.begin(), devices.end(), [&](const auto& d) {
            // The prefix test also counts entries that already have a suffix: three nodes with the
            // id `cam` become `cam`, `cam#1` and `cam#2`. With equality alone the third would be
            // `cam#1` again.
            return d.uniqueID == info.uniqueID || d.uniqueID.starts_with(info.uniqueID + "#");
        });
        if (sameID > 0) info.uniqueID += "#" + std::to_string(sameID);
        devices.push_back(std::move(info));
    }
    return devices;
}

tl::expected<std::unique_ptr<VideoCaptureDevice>, VideoDeviceError> V4l2CaptureBackend::open(
    const std::string& uniqueID) {
    // A node's number can change when it is plugged in again, so the id is turned into a path at
    // the moment of opening.
    const auto devices = listDevices();
    const auto found = std::find_if(devices.begin(), devices.end(),
                                    [&](const auto& d) { return d.uniqueID == uniqueID; });
    if (found == devices.end()) return tl::unexpected(VideoDeviceError::deviceGone);
    // Writing is needed because the device maps its buffers for reading and writing. O_NONBLOCK
    // makes a dequeue without a picture return EAGAIN instead of waiting.
    const int fd = ::open(found->path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return tl::unexpected(videoDeviceErrorFromErrno(errno));
    return V4l2CaptureDevice::adopt(fd);
}

}  // namespace qm
