/*
 * Turns what the audio, video and screen backends report into the lists offered to the operator,
 * filtering only the windows.
 */
#include "sources/CaptureDeviceDiscovery.h"

#include "sources/SourceLog.h"

namespace qm {
namespace {

constexpr double kSmallestListedWindow = 80;

}  // namespace

std::vector<AudioInputDevice> CaptureDeviceDiscovery::discoverAudioInputDevices() {
    auto sources = audio_.inputSources();
    if (!sources) {
        // The failure ends here as a log line; to the caller it looks the same as having no
        // inputs. Screen targets differ, as their error is passed on.
        logSourceWarning("Audio inputs could not be listed: " + sources.error().message());
        return {};
    }
    std::vector<AudioInputDevice> devices;
    for (const auto& source : *sources) devices.push_back({source.uid, source.name, source});
    return devices;
}

std::vector<VideoDeviceInfo> CaptureDeviceDiscovery::listVideoDevices() {
    return video_.listDevices();
}

tl::expected<ScreenTargets, CaptureError> CaptureDeviceDiscovery::fetchScreenTargets() {
    auto content = screen_.shareableContent(true);
    if (!content) return tl::unexpected(content.error());
    ScreenTargets targets;
    targets.displays = std::move(content->displays);
    targets.applications = std::move(content->applications);
    for (auto& window : content->windows) {
        // The comparison is strict and both sides must pass: 81×81 is listed, while 80×600 is not.
        if (window.title && !window.title->empty() && window.width > kSmallestListedWindow &&
            window.height > kSmallestListedWindow) {
            targets.windows.push_back(std::move(window));
        }
    }
    return targets;
}

}  // namespace qm
