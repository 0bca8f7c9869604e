/*
 * Holds the last known cameras, audio devices and screen targets, which each refresh replaces and
 * the getters hand out without asking the system again. A change at the sound server takes a
 * longer path: the handler posts to the main queue, a debouncer gathers the burst, and one pass
 * compares the new lists with the old before it touches the mixer. Work that crosses threads
 * carries a lifetime token, so it runs on the main queue or not at all.
 */
#include "app/DeviceCatalog.h"

#include "app/ModelSettings.h"
#include "audio/AudioMixerEngine.h"
#include "base/MainQueue.h"
#include "base/Settings.h"
#include "outputs/VirtualCameraSinkClient.h"
#include "platform/audio/AudioSystem.h"
#include "sources/CaptureDeviceDiscovery.h"

namespace qm {

namespace {
constexpr std::string_view kNoScreenPermission =
    "Screen Recording permission not granted — display/window/app capture unavailable.";
}  // namespace

DeviceCatalog::DeviceCatalog(Ports ports, AudioFollowers followers)
    : ports_(std::move(ports)), followers_(std::move(followers)) {}

DeviceCatalog::~DeviceCatalog() {
    // Ending the lifetime first turns tasks already in the main queue into no-ops. The listener is
    // 0 until listenForAudioDevices has run, and then there is nothing to remove.
    lifetime_.end();
    if (audioDeviceListener_)
        ports_.audioSystem.devices().removeChangeHandler(audioDeviceListener_);
}

void DeviceCatalog::followExtension(SystemExtensionManager& manager) {
    // The queue is captured by itself, so the callback, which may run on another thread, reads no
    // member through `this`; only the guarded task on the main queue does.
    manager.onStatusChange = [this, alive = lifetime_.token(), &mainQueue = ports_.mainQueue](
                                 const SystemExtensionManager::Status& status) {
        mainQueue.post(alive.guard([this, status] {
            extensionStatus_ = status;
            emit extensionStatusChanged();
        }));
    };
}

void DeviceCatalog::refreshExtensionStatus() {
    using Kind = SystemExtensionManager::Status::Kind;
    if (!ports_.virtualCameraBackend) return;
    // Only an unknown or failed status may be replaced by this guess; whatever else the manager
    // reported stands, even when the device is present.
    if (extensionStatus_.kind != Kind::unknown && extensionStatus_.kind != Kind::failed) return;
    if (!VirtualCameraSinkClient::isDevicePresent(*ports_.virtualCameraBackend)) return;
    extensionStatus_ = {Kind::activated, {}};
    emit extensionStatusChanged();
}

std::vector<AudioInputSource> DeviceCatalog::captureDevices() const {
    std::vector<AudioInputSource> devices;
    // Built from the list of the last refresh, so audioDevicesChanged can call it before and after
    // a re-read and compare the two.
    for (const auto& input : availableAudioInputs_) devices.push_back(input.device);
    return devices;
}

std::optional<std::string> DeviceCatalog::defaultAudioInputUID() const {
    auto uid = ports_.audioSystem.devices().defaultInputUid();
    // An empty UID counts as no default, so callers have one case to test.
    if (!uid || uid->empty()) return std::nullopt;
    return *uid;
}

void DeviceCatalog::refreshCaptureDevices() {
    DeviceBackendInputLister lister(ports_.audioSystem.devices());
    availableCameras_ =
        CaptureDeviceDiscovery(lister, ports_.cameras, ports_.screens).listVideoDevices();
    // Emits nothing, here or in the audio refresh: a caller that needs devicesChanged has to see
    // to it.
    refreshAudioDeviceLists();
}

void DeviceCatalog::refreshAudioDeviceLists() {
    audioOutputDevices_ = followers_.mixer.scanOutputDevices();
    DeviceBackendInputLister lister(ports_.audioSystem.devices());
    availableAudioInputs_ =
        CaptureDeviceDiscovery(lister, ports_.cameras, ports_.screens).discoverAudioInputDevices();
}

void DeviceCatalog::refreshScreenAccess() {
    // X11 asks no permission: capture is possible when an X server answers.
    hasScreenRecordingPermission_ = ports_.screens.preflightAccess();
    DeviceBackendInputLister lister(ports_.audioSystem.devices());
    if (!hasScreenRecordingPermission_) {
        // Drops the targets found under an earlier permission, so none are offered that can no
        // longer be captured.
        screenTargets_ = {};
        ports_.log(std::string(kNoScreenPermission));
    } else if (auto targets = CaptureDeviceDiscovery(lister, ports_.cameras, ports_.screens)
                                  .fetchScreenTargets();
               !targets) {
        // A failed enumeration leaves the earlier targets in place.
        ports_.log("Screen capture enumeration failed: " + targets.error().localizedDescription);
    } else {
        screenTargets_ = std::move(*targets);
        ports_.log("Screen targets: " + std::to_string(screenTargets_.displays.size()) +
                   " displays, " + std::to_string(screenTargets_.windows.size()) + " windows, " +
                   std::to_string(screenTargets_.applications.size()) + " apps.");
    }
    // Sent on all three outcomes, since the permission itself may have changed even when the
    // targets did not.
    emit devicesChanged();
}

void DeviceCatalog::refreshScreenTargets() {
    if (!hasScreenRecordingPermission_) return;
    DeviceBackendInputLister lister(ports_.audioSystem.devices());
    auto targets =
        CaptureDeviceDiscovery(lister, ports_.cameras, ports_.screens).fetchScreenTargets();
    // Unlike refreshScreenAccess, a failure here is neither logged nor announced, and the old
    // targets stay.
    if (!targets) return;
    screenTargets_ = std::move(*targets);
    emit devicesChanged();
}

void DeviceCatalog::listenForAudioDevices() {
    // Must exist before the handler is added, because a posted report dereferences it.
    audioDeviceChange_ = std::make_unique<Debouncer>(ports_.mainQueue, kDeviceChangeSettle,
                                                     [this] { audioDevicesChanged(); });
    // Runs on the sound server's thread: it only posts, holding the token.
    audioDeviceListener_ = ports_.audioSystem.devices().addChangeHandler(
        [this, alive = lifetime_.token(),
         &mainQueue = ports_.mainQueue](AudioDeviceBackend::Change change) {
            if (change != AudioDeviceBackend::Change::devices) return;
            mainQueue.post(alive.guard([this] { audioDeviceChange_->trigger(); }));
        });
}

void DeviceCatalog::audioDevicesChanged() {
    // Copies, because the refresh below overwrites the lists they are compared with.
    const auto outputsBefore = audioOutputDevices_;
    const auto inputsBefore = captureDevices();
    refreshAudioDeviceLists();
    // The sound server also reports a device's state changing as streams come and go, the
    // mixer's own among them: acting on that would rebuild the mixer, whose new streams are
    // reported again, restarting every capture stream without end. A channel whose capture
    // ended (the server restarted) while its device stays listed reopens all the same.
    const auto devices = captureDevices();
    auto& mixer = followers_.mixer;
    if (audioOutputDevices_ == outputsBefore && devices == inputsBefore &&
        !mixer.hasReturnedDevice(devices))
        return;
    followers_.checkAudioDrivers();
    // A missing setting counts as an empty list of inputs. Both mixer calls get the same snapshot,
    // so they work from one view of the devices.
    mixer.addMissingInputs(followers_.settings.stringArrayValue(settings_key::audioInputIDs)
                               .value_or(std::vector<std::string>{}),
                           devices);
    mixer.syncDeviceChannels(devices);
    emit devicesChanged();
}

}  // namespace qm
